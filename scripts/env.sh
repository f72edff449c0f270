# Sourced by the scripts: where the sample data and the build live.
: "${KESTRAVA_DATA:=${XDG_CACHE_HOME:-$HOME/.cache}/kestrava/sample-data}"
export KESTRAVA_DATA
