# Empty dependencies file for quarterwave_core.
# This may be replaced when dependencies are built.
