#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own or beside it. The layers,
# lowest first (a folder may include its own layer and those listed before it):
#   platform -> common -> sound, render -> devices -> interface -> screen -> app
# and, inside devices/, base -> link -> toolkit -> drivers -> table (see below).
# sound and render sit side by side: neither includes the other; the devices include of render/
# only the interfaces listed below. tests/, tools/ and bench/ may
# include any layer (what they link is decided in cmake/NerulanTargets.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers each layer may include.
declare -A allowed=(
  [platform]="platform"
  [common]="platform common"
  [sound]="platform common sound"
  [render]="platform common render"
  [devices]="platform common devices"
  [interface]="platform common sound render devices interface"
  [screen]="platform common sound render devices interface screen"
  [app]="platform common sound render devices interface screen app"
)

# Headers of a layer that a layer above may include although it does not link that layer's
# library: interfaces with no code behind them. The devices implement the image fetcher that a
# dynamic image (render/) owns, and link no drawing code.
declare -A interfaces=(
  [devices]="render/ImageFetcher.h"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$rest")
    [ -n "$target" ] || continue
    case "$target" in
    */*) top=${target%%/*} ;;
    *) continue ;; # a header beside the file
    esac
    # Only the project's own folders are layers; anything else (a system header) is not checked.
    [ -n "${allowed[$top]+x}" ] || continue
    if [[ " ${interfaces[$layer]:-} " == *" $target "* ]]; then
      continue
    fi
    if [[ " ${allowed[$layer]} " != *" $top "* ]]; then
      echo "layer check: $file includes \"$target\" ($layer may include: ${allowed[$layer]})" >&2
      status=1
    fi
  done < <(grep -rH --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer" || true)
done

# The floors inside devices/, lowest first: a file may include its own floor and those below it.
#   base -> link -> toolkit -> drivers (controllers/<name>/, buses/<family>/) -> table
# A driver folder includes no other driver's folder (what two drivers share goes in the toolkit),
# except where one driver is built on another, listed in driver_uses: the custom HTTP device's
# channels are custom channels, and the XBMC device is an HTTP device that matches its answers with
# the custom patterns. Every file of devices/ sits in a floor.
declare -A device_floor=([base]=1 [link]=2 [toolkit]=3 [controllers]=4 [buses]=4 [table]=5)
declare -A driver_uses=(
  [controllers/http]="controllers/custom"
  [controllers/xbmc]="controllers/custom controllers/http"
)

# The floor of a path below devices/ ("" when it sits in none), and a driver's own folder.
floor_of() {
  local rest=${1#devices/}
  case "$rest" in
  */*) echo "${device_floor[${rest%%/*}]:-}" ;;
  *) echo "" ;;
  esac
}
driver_of() {
  local rest=${1#devices/}
  local kind=${rest%%/*}
  rest=${rest#*/}
  echo "$kind/${rest%%/*}"
}

if [ -d devices ]; then
  while IFS= read -r file; do
    [ -n "$(floor_of "$file")" ] || {
      echo "layer check: $file sits in no floor of devices/ (base link toolkit controllers buses table)" >&2
      status=1
    }
  done < <(find devices -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
  while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(devices\/[^"]*\)".*/\1/p' <<<"$rest")
    [ -n "$target" ] || continue
    from=$(floor_of "$file")
    to=$(floor_of "$target")
    [ -n "$from" ] || continue # reported above
    if [ -z "$to" ]; then
      echo "layer check: $file includes \"$target\", which sits in no floor of devices/" >&2
      status=1
    elif [ "$to" -gt "$from" ]; then
      echo "layer check: $file includes \"$target\" (a floor of devices/ above its own)" >&2
      status=1
    elif [ "$from" -eq 4 ] && [ "$to" -eq 4 ]; then
      own=$(driver_of "$file")
      other=$(driver_of "$target")
      if [ "$own" != "$other" ] && [[ " ${driver_uses[$own]:-} " != *" $other "* ]]; then
        echo "layer check: $file includes \"$target\" (another driver's folder; share it in the toolkit)" >&2
        status=1
      fi
    fi
  done < <(grep -rH --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"devices/' devices || true)
fi

if [ $status -ne 0 ]; then
  echo "layer check failed: a layer includes one above it or beside it" >&2
fi
exit $status
