# Empty compiler generated dependencies file for quarterwave.
# This may be replaced when dependencies are built.
