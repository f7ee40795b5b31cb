#!/bin/bash
# The program every book carries loads with what every Linux has: no window,
# binding, uchardet or deflate library among its needs, no glibc symbol
# newer than 2.35; and a window front end exports its one entry only.
#   lean_viewer_test.sh VIEWER FRONT_END...
set -u
viewer=$1
shift
status=0

# ld-linux is the system's loader itself, which every dynamic program has
# (asked for here by __tls_get_addr).
allowed='libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 libz.so.1 ld-linux-x86-64.so.2'
for needed in $(readelf -d "$viewer" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  case " $allowed " in
    *" $needed "*) ;;
    *) echo "FAIL: $viewer needs $needed"; status=1 ;;
  esac
done

# The newest GLIBC_x.y the program asks for.
newest=$(objdump -T "$viewer" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1)
if [ -z "$newest" ]; then
  echo "FAIL: no glibc symbol versions found in $viewer"
  status=1
elif [ "$(printf '%s\n%s\n' "$newest" 2.35 | sort -t. -k1,1n -k2,2n | tail -n 1)" != 2.35 ]; then
  echo "FAIL: $viewer asks for GLIBC_$newest, newer than 2.35:"
  objdump -T "$viewer" | grep "GLIBC_$newest"
  status=1
fi

for front_end in "$@"; do
  exported=$(nm -D --defined-only "$front_end" | awk '{print $3}' | sort | tr '\n' ' ')
  if [ "$exported" != "onebook_window_run " ]; then
    echo "FAIL: $front_end exports: $exported"
    status=1
  fi
  # The static libraries went in whole: the reader's machine needs neither.
  if readelf -d "$front_end" | grep -E 'NEEDED.*(libdeflate|libuchardet)'; then
    echo "FAIL: $front_end needs a library it should carry"
    status=1
  fi
done
exit $status
