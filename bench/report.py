#!/usr/bin/env python3
"""Runs every benchmark program of a build and writes one table of their
figures: TI-Text loading against srec_cat, the paced flash upload and update
against their floors with the host's CPU share, the window's start to first
frame and input latency, and the peak memory of each (the program's own, or
the window process's where it starts the window in a process of its own).

    bench/report.py BUILD_DIR OUT_FILE [--quick]

--quick leaves out the programs that run on a line paced at 9600 baud
(minutes each) and the station's soak. The table goes to OUT_FILE and to stdout; each program's
own output goes to stderr as it runs.
"""
import json
import os
import subprocess
import sys
import tempfile

# Program, whether its line is paced, and the rows it gives: (benchmark
# name prefix, label, counter or "real_time", unit, target).
PROGRAMS = [
    ("ti_text_load_bench", False, [
        ("BM_LoadTITextVsSrecCat", "TI-Text 1 MB: this loader", "host_ms", "ms", ""),
        ("BM_LoadTITextVsSrecCat", "TI-Text 1 MB: srec_cat", "srec_cat_ms", "ms", ""),
        ("BM_LoadTITextVsSrecCat", "TI-Text 1 MB: speed-up over srec_cat", "speedup", "x", ""),
        ("BM_LoadTITextVsSrecCat", "TI-Text 1 MB: peak memory", "peak_rss_mb", "MB", ""),
    ]),
    ("window_first_frame_bench", False, [
        ("BM_WindowStartToFirstFrame", "Window start to first frame (mean of 10)", "real_time", "ms", "500 ms"),
        ("BM_WindowStartToFirstFrame", "Window start to first frame (worst)", "worst_ms", "ms", "500 ms"),
        ("BM_WindowStartToFirstFrame", "Window at its first frame: peak memory", "peak_rss_mb", "MB", ""),
    ]),
    ("flash_upload_bench", True, [
        (f"BM_FlashBuiltInImagePaced/answer_delay_ms:{d}", f"Flash upload, answers after {d} ms: {label}",
         counter, unit, "")
        for d in (0, 20, 60, 120)
        for label, counter, unit in (("wall", "wall_s", "s"), ("floor", "floor_s", "s"),
                                     ("over floor", "over_floor_pct", "%"), ("host CPU", "host_cpu_pct", "%"))
    ] + [
        ("BM_FlashBuiltInImagePaced/answer_delay_ms:120", "Flash upload: peak memory (with the virtual instrument)",
         "peak_rss_mb", "MB", ""),
    ]),
    ("update_run_bench", True, [
        ("BM_UpdateHandReadPaced", "Whole update 1.37 to 1.38: wall", "wall_s", "s", ""),
        ("BM_UpdateHandReadPaced", "Whole update 1.37 to 1.38: floor", "floor_s", "s", ""),
        ("BM_UpdateHandReadPaced", "Whole update 1.37 to 1.38: over floor", "over_floor_pct", "%", ""),
        ("BM_UpdateHandReadPaced", "Whole update 1.37 to 1.38: host CPU", "host_cpu_pct", "%", ""),
        ("BM_UpdateHandReadPaced", "Whole update 1.37 to 1.38: peak memory (with the virtual instrument)",
         "peak_rss_mb", "MB", ""),
    ]),
    ("network_update_bench", True, [
        ("BM_UpdateHandReadPacedOverRfc2217", "Whole update on the pseudo-terminal: wall", "pty_s", "s", ""),
        ("BM_UpdateHandReadPacedOverRfc2217", "Whole update over rfc2217 through ser2net: wall", "rfc2217_s", "s",
         ""),
        ("BM_UpdateHandReadPacedOverRfc2217", "Whole update over rfc2217: over the pseudo-terminal", "over_pty_pct",
         "%", "3 %"),
        ("BM_UpdateHandReadPacedOverRfc2217", "Whole update over rfc2217: host CPU", "host_cpu_pct", "%", ""),
    ]),
    ("parallel_update_bench", True, [
        ("BM_FourHandReadsAtOncePaced", "Four updates at once: over one alone", "over_single_pct", "%", ""),
        ("BM_FourHandReadsAtOncePaced", "Four updates at once: host CPU", "host_cpu_pct_of_core", "%", ""),
        ("BM_SixteenHandReadsOnTheStationPaced", "Sixteen on the station: one alone", "single_s", "s", ""),
        ("BM_SixteenHandReadsOnTheStationPaced", "Sixteen on the station: all sixteen", "sixteen_s", "s", ""),
        ("BM_SixteenHandReadsOnTheStationPaced", "Sixteen on the station: over one alone", "over_single_pct", "%",
         "5 %"),
        ("BM_SixteenHandReadsOnTheStationPaced", "Sixteen on the station: processor time", "station_cpu_s", "s", ""),
        ("BM_SixteenHandReadsOnTheStationPaced", "Sixteen on the station: peak memory", "peak_resident_mb", "MB", ""),
    ]),
    # Not paced, but a shift of 300 instruments takes a quarter of an hour.
    ("station_soak_bench", True, [
        ("BM_StationSoak", "Station soak: runs recorded (300 instruments, 12 cut)", "runs_recorded", "", "312"),
        ("BM_StationSoak", "Station soak: descriptors at start", "descriptors_start", "", ""),
        ("BM_StationSoak", "Station soak: descriptors at end", "descriptors_end", "", "as at start"),
        ("BM_StationSoak", "Station soak: threads at start", "threads_start", "", ""),
        ("BM_StationSoak", "Station soak: threads at end", "threads_end", "", "as at start"),
        ("BM_StationSoak", "Station soak: heap growth, first fifty", "first50_heap_bytes_per_run", "B/run", ""),
        ("BM_StationSoak", "Station soak: heap growth, last fifty", "last50_heap_bytes_per_run", "B/run",
         "a summary line"),
        ("BM_StationSoak", "Station soak: heap growth, runs 50 to 300", "after50_heap_bytes_per_run", "B/run",
         "a summary line"),
        ("BM_StationSoak", "Station soak: resident growth, first fifty", "first50_kb_per_run", "KB/run", ""),
        ("BM_StationSoak", "Station soak: resident growth, last fifty", "last50_kb_per_run", "KB/run", ""),
    ]),
    ("window_input_latency_bench", True, [
        ("BM_InputLatencyDuringPacedUpload", "Window input latency during upload: median", "p50_ms", "ms", ""),
        ("BM_InputLatencyDuringPacedUpload", "Window input latency during upload: 99th percentile", "p99_ms", "ms",
         "150 ms"),
        ("BM_InputLatencyDuringPacedUpload", "Window input latency during upload: longest", "max_ms", "ms", ""),
        ("BM_InputLatencyDuringPacedUpload", "Window during upload: peak memory (with the virtual instrument)",
         "peak_rss_mb", "MB", ""),
        ("BM_InputLatencyWhileAVersionCheckWaits", "Window input latency while a version check waits: median",
         "p50_ms", "ms", ""),
        ("BM_InputLatencyWhileAVersionCheckWaits",
         "Window input latency while a version check waits: 99th percentile", "p99_ms", "ms", "150 ms"),
    ]),
]

# Programs that meet a web service: run against one that holds its answers.
HELD_SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui", "held_service.py")
WITH_HELD_SERVICE = {"window_input_latency_bench"}


def figure(benchmarks, prefix, counter):
    for b in benchmarks:
        name = b.get("name", "")
        if (name == prefix or name.startswith(prefix + "/")) and b.get("run_type", "iteration") != "aggregate":
            if b.get("error_occurred"):
                return "failed: " + b.get("error_message", "")
            return b.get(counter)
    return None


def shown(value, unit):
    if value is None:
        return "not run"
    if isinstance(value, str):
        return value
    digits = 0 if abs(value) >= 100 else 1 if abs(value) >= 10 else 2
    return f"{value:.{digits}f} {unit}"


def main():
    args = [a for a in sys.argv[1:] if a != "--quick"]
    quick = len(args) != len(sys.argv) - 1
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build, out = args
    rows = []
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        for name, paced, wanted in PROGRAMS:
            program = os.path.join(build, "bench", name)
            if paced and quick:
                rows += [(label, "left out (--quick)", target) for _, label, _, _, target in wanted]
                continue
            if not os.access(program, os.X_OK):
                rows += [(label, "not built", target) for _, label, _, _, target in wanted]
                continue
            print(f"== {name}", file=sys.stderr, flush=True)
            json_path = os.path.join(folder, name + ".json")
            command = [program, f"--benchmark_out={json_path}", "--benchmark_out_format=json"]
            if name in WITH_HELD_SERVICE:
                command = [sys.executable, HELD_SERVICE, "--"] + command
            status = subprocess.run(command, stdout=sys.stderr).returncode
            benchmarks = []
            if os.path.exists(json_path):
                with open(json_path) as f:
                    benchmarks = json.load(f).get("benchmarks", [])
            if status != 0:
                failed = True
            for prefix, label, counter, unit, target in wanted:
                rows.append((label, shown(figure(benchmarks, prefix, counter), unit), target))

    width = max(len(r[0]) for r in rows)
    vwidth = max(len(r[1]) for r in rows)
    lines = [f"| {'Measure'.ljust(width)} | {'Value'.ljust(vwidth)} | Target |",
             f"|{'-' * (width + 2)}|{'-' * (vwidth + 2)}|--------|"]
    lines += [f"| {label.ljust(width)} | {value.ljust(vwidth)} | {target} |" for label, value, target in rows]
    table = "\n".join(lines) + "\n"
    with open(out, "w") as f:
        f.write(table)
    print(table, end="")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
