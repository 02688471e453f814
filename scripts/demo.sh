#!/usr/bin/env bash
# Builds the system and runs its main job: a short scripted session with
# kelvarine-engine, each response shown as the engine sent it; the device list
# of the simulated audio system from dortalune-helper; and a tone played
# through dortalune-native-sink into Kelvarine Virtual Mic and recorded back.
# Every section is a function; `main` at the bottom runs them in order.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build of the programs and the plug-in alone: no test libraries needed.
build_dir=build/programs
bin_dir=${build_dir}/bin

# Installs what the build lacks, then builds the three programs and the
# plug-in, showing the build as it goes; a failing build shows the compiler's
# errors and ends the script.
build() {
  scripts/install-packages.sh cmake make g++ pkg-config libicu-dev perl
  echo "== building the programs and the plug-in (${build_dir}) =="
  cmake --preset programs
  cmake --build --preset programs -j "$(nproc 2>/dev/null || echo 4)"
  echo "Built kelvarine-engine, dortalune-native-sink and dortalune-helper in ${bin_dir}."
}

# Prints one control frame: a 4-byte big-endian length, then the JSON text.
frame() {
  local LC_ALL=C
  local json=$1 n=${#1}
  printf "\\x$(printf %02x $((n >> 24 & 255)))\\x$(printf %02x $((n >> 16 & 255)))"
  printf "\\x$(printf %02x $((n >> 8 & 255)))\\x$(printf %02x $((n & 255)))"
  printf '%s' "${json}"
}

# Prints a command frame: requestId, generation, then the "type" and
# "payload" members.
command_frame() {
  frame "{\"protocolVersion\":1,\"requestId\":\"$1\",\"generation\":$2,$3}"
}

# Shows each response frame of the file $1, its length and its JSON text,
# under the matching line of the remaining arguments (what was asked).
show_responses() {
  local file=$1 size offset=0 length
  shift
  size=$(wc -c <"${file}")
  while ((offset + 4 <= size)); do
    if (($# > 0)); then
      echo "  -> $1"
      shift
    fi
    read -r -a header < <(od -An -tu1 -j "${offset}" -N 4 "${file}")
    length=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
    printf '  <- %4d bytes  ' "${length}"
    tail -c +"$((offset + 5))" "${file}" | head -c "${length}"
    echo
    offset=$((offset + 4 + length))
  done
}

engine_session() {
  echo
  echo "== kelvarine-engine: a scripted session =="
  local work
  work=$(mktemp -d)
  chmod 700 "${work}"
  # The input holds the token: never leave it behind.
  trap "rm -rf '${work}'" EXIT
  # A fresh random token for this session, handed over only through the
  # environment and the "hello" frame; it is never shown.
  KELVARINE_ENGINE_TOKEN=$(head -c 36 /dev/urandom | base64 | tr -d '\n/+=' | head -c 40)
  export KELVARINE_ENGINE_TOKEN

  local graph='{"schemaVersion":1,"nodes":[{"id":"mic","kind":"physicalInput"},{"id":"voice","kind":"effect","effect":"gain"},{"id":"vmic","kind":"virtualEndpoint","endpointId":"kelvarine.virtual-mic"}],"edges":[{"from":{"nodeId":"mic","port":"out"},"to":{"nodeId":"voice","port":"in"}},{"from":{"nodeId":"voice","port":"out"},"to":{"nodeId":"vmic","port":"in"}}]}'
  local cycle='{"schemaVersion":1,"nodes":[{"id":"a","kind":"mixBus"},{"id":"b","kind":"mixBus"}],"edges":[{"from":{"nodeId":"a","port":"out"},"to":{"nodeId":"b","port":"in"}},{"from":{"nodeId":"b","port":"out"},"to":{"nodeId":"a","port":"in"}}]}'
  {
    command_frame req-1 0 "\"type\":\"hello\",\"payload\":{\"token\":\"${KELVARINE_ENGINE_TOKEN}\"}"
    command_frame req-2 1 "\"type\":\"configureGraph\",\"payload\":{\"graph\":${graph}}"
    command_frame req-3 1 '"type":"start","payload":{"mode":"shadow"}'
    command_frame req-4 1 '"type":"getSnapshot"'
    command_frame req-5 2 "\"type\":\"configureGraph\",\"payload\":{\"graph\":${cycle}}"
    command_frame req-6 2 '"type":"shutdown"'
  } >"${work}/in"
  local asked=(
    "hello, with the token from KELVARINE_ENGINE_TOKEN (not shown)"
    "configureGraph, generation 1: microphone -> gain -> virtual endpoint"
    "start in shadow mode"
    "getSnapshot"
    "configureGraph, generation 2: two buses feeding each other"
    "shutdown"
  )
  local status=0
  "${bin_dir}/kelvarine-engine" <"${work}/in" >"${work}/out" 2>"${work}/err" || status=$?
  unset KELVARINE_ENGINE_TOKEN
  show_responses "${work}/out" "${asked[@]}"
  if [[ -s "${work}/err" ]]; then sed 's/^/  stderr: /' "${work}/err"; fi
  echo "  engine exit status: ${status}"
  rm -rf "${work}"
  return "${status}"
}

# Plays half a second of a 440 Hz tone through dortalune-native-sink into the
# virtual microphone of the simulated audio system, shows the sink's lines,
# and checks that a recording client of "Kelvarine Virtual Mic" (in the
# sink's simulated system, writing to the file DORTALUNE_SIM_RECORD_FILE
# names) got the tone back sample for sample.
sink_session() {
  echo
  echo "== dortalune-native-sink: a tone into Kelvarine Virtual Mic =="
  local work status=0
  work=$(mktemp -d)
  trap "rm -rf '${work}'" EXIT
  # 25 packets of 960 frames (20 ms each) at half scale. The writer keeps the
  # sink's ring (4800 frames) between about 3300 and 4800 frames full, paced
  # by what the recording shows has been played, and keeps the input open
  # until the last packet has come back out of the microphone; so a slow or
  # busy machine neither drops nor gaps the tone.
  local tone='sub tone { map { 0.5 * sin(2 * 3.14159265358979 * 440 * $_ / 48000 + 0.3) } @_ }'
  perl -e "${tone}"'
    my ($recording) = @ARGV;
    $| = 1;
    sub recorded { ((-s $recording) // 0) / 4 }
    sub wait_for { my ($ready) = @_; my $until = time + 30;
                   select(undef, undef, undef, 0.002) until $ready->() || time > $until }
    wait_for(sub { -e $recording });  # the output unit has started
    my ($start, $written) = (recorded(), 0);
    for my $p (0 .. 24) {
      # One cycle (512 frames) of slack for a cycle recorded after it played.
      wait_for(sub { $written - (recorded() - $start) <= 4800 - 960 - 512 });
      print pack("V", 960), pack("f<*", tone($p * 960 .. $p * 960 + 959));
      $written += 960;
    }
    wait_for(sub { recorded() - $start >= $written + 1024 });' "${work}/mic.f32" |
    DORTALUNE_SIM_RECORD_FILE="${work}/mic.f32" "${bin_dir}/dortalune-native-sink" \
      >"${work}/out" 2>"${work}/err" || status=$?
  sed 's/^/  stdout: /' "${work}/out"
  if [[ -s "${work}/err" ]]; then sed 's/^/  stderr: /' "${work}/err"; fi
  echo "  sink exit status: ${status}"
  perl -e "${tone}"'
    local $/;
    open(my $in, "<:raw", $ARGV[0]) or die "no recording\n";
    my @got = unpack("f<*", <$in>);
    my @want = unpack("f<*", pack("f<*", tone(0 .. 24 * 960 + 959)));
    my ($at) = grep { $got[$_] == $want[0] && $got[$_ + 1] == $want[1] } 0 .. $#got - 1;
    printf "  recorded %.2f s from Kelvarine Virtual Mic\n", @got / 48000;
    die "  the tone is not in the recording\n" unless defined $at;
    my $wrong = grep { !defined $got[$at + $_] || $got[$at + $_] != $want[$_] } 0 .. $#want;
    die "  $wrong of the tone'"'"'s samples came back changed\n" if $wrong;
    printf "  the tone'"'"'s %d samples came back unchanged, from %.3f s on\n", scalar @want, $at / 48000;
  ' "${work}/mic.f32" || status=1
  rm -rf "${work}"
  return "${status}"
}

device_list() {
  echo
  echo "== dortalune-helper: the audio devices of the simulated system =="
  local status=0
  "${bin_dir}/dortalune-helper" | sed 's/^/  /' || status=$?
  echo
  echo "  helper exit status: ${status}"
  return "${status}"
}

main() {
  build
  engine_session
  device_list
  sink_session
}

main "$@"
