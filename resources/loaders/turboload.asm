; placeholder
  org 64036
  ret
