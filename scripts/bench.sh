#!/usr/bin/env bash
# Builds the benchmarks (default preset, optimised with debug info) and runs
# every one of them, printing each figure beside its reference, the thing it
# is measured against in the same run: simdjson and RapidJSON for the
# engine's JSON reading, a framed echo loop for the engine's pipes, memcpy
# for the driver's loopback and the sink's ring, cat for the sink's intake,
# and the frame's own size for the decoder's peak memory. Takes about three
# minutes; figures vary with the machine's load.
#
#   scripts/bench.sh            all of them
#   KD_BENCH_REPETITIONS=10 scripts/bench.sh   steadier Google Benchmark figures
set -euo pipefail
cd "$(dirname "$0")/.."

bin_dir=build/default/bin
repetitions=${KD_BENCH_REPETITIONS:-5}
benchmarks=(kelvarine_decoder_bench kelvarine_graph_read_bench kelvarine_pipe_bench
            kelvarine_decoder_memory_bench driver_loopback_bench dortalune_ring_bench
            dortalune_sink_intake_bench)

echo "== building the benchmarks =="
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 4)" --target "${benchmarks[@]}"

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

# Runs a Google Benchmark program with repetitions and prints, for each pair
# "figure=reference" of the remaining arguments, both rows' fastest (or
# median) repetition and how the figure compares.
google_benchmark() {
  local program=$1
  shift
  echo
  echo "== ${program} (${repetitions} repetitions; fastest or median of each) =="
  "${bin_dir}/${program}" --benchmark_repetitions="${repetitions}" \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"${work}/${program}.json"
  python3 - "${work}/${program}.json" "$@" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
rows = {}
for run in runs:
    kind = run.get("aggregate_name")
    name = run["run_name"]
    if kind == "min" or (kind == "median" and name not in rows):
        rows[name] = run

def figure(run):
    """The row's headline figure: a rate when it has one, else its time."""
    for counter, unit in (("bytes_per_second", "MB/s"), ("commands/s", "commands/s"),
                          ("items_per_second", "items/s"), ("per_frame", "s/frame")):
        if counter in run:
            value = run[counter] / (1e6 if unit == "MB/s" else 1)
            return value, unit, unit != "s/frame"
    return run["real_time"], run["time_unit"], False

def show(value, unit):
    if unit == "s/frame":
        return f"{value * 1e12:10.1f} ps/frame"
    if unit != "MB/s" and value >= 1e6:
        return f"{value / 1e6:10.1f} M{unit}"
    return f"{value:10.1f} {unit}"

for pair in sys.argv[2:]:
    name, reference = pair.split("=")
    value, unit, higher_is_better = figure(rows[name])
    ref_value, _, _ = figure(rows[reference])
    ratio = value / ref_value if higher_is_better else ref_value / value
    print(f"  {name:44} {show(value, unit)}   beside {reference:44} "
          f"{show(ref_value, unit)}   {ratio * 100:6.1f}% of its speed")
PY
}

google_benchmark kelvarine_decoder_bench \
  BM_LargeFrame_Decoder=BM_LargeFrame_Simdjson \
  "BM_LargeFrame_Decoder=BM_LargeFrame_RapidJson<kRapidDefault>" \
  "BM_LargeFrame_Decoder=BM_LargeFrame_RapidJson<kRapidStrict>" \
  BM_SmallCommands_Decoder=BM_SmallCommands_Simdjson \
  "BM_SmallCommands_Decoder=BM_SmallCommands_RapidJson<kRapidDefault>" \
  "BM_SmallCommands_Decoder=BM_SmallCommands_RapidJson<kRapidStrict>"
google_benchmark kelvarine_graph_read_bench \
  BM_TextToValidatedGraph=BM_SimdjsonDomParse BM_TextToValue=BM_SimdjsonDomParse \
  BM_TextToBuffered=BM_SimdjsonDomParse
google_benchmark driver_loopback_bench BM_HandlerWriteThenRead=BM_MemcpyInThenOut
google_benchmark dortalune_ring_bench \
  BM_RingEnqueueThenRender=BM_MemcpyPacketInAndOut \
  BM_RingEnqueueWithConcurrentRender/real_time=BM_MemcpyPacketInAndOut

echo
echo "== kelvarine_pipe_bench: the engine's pipes beside a framed echo loop =="
"${bin_dir}/kelvarine_pipe_bench" | sed 's/^/  /'

echo
echo "== kelvarine_decoder_memory_bench: peak memory of one maximal frame beside its size =="
for shape in arrays numbers objects strings graph-arrays graph-numbers graph-objects graph-members; do
  "${bin_dir}/kelvarine_decoder_memory_bench" "${shape}" | sed 's/^/  /'
done

echo
echo "== dortalune_sink_intake_bench: the sink's CPU time at real time; its intake beside cat =="
"${bin_dir}/dortalune_sink_intake_bench" | sed 's/^/  /'
