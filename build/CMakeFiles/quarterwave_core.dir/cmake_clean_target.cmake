file(REMOVE_RECURSE
  "libquarterwave_core.a"
)
