#!/usr/bin/env python3
"""Quorvane in Ardour, headless: a session at a tempo other than 120 BPM records the dummy
backend's generator onto one stereo track per plug-in format, puts the plug-in on each track
and sets its parameters through Ardour's controls (a sequenced low-pass filter and a
tempo-synced ping-pong delay), saves, reopens and reads the parameters back, then exports each
track alone and compares the export with quorvane-render for the same input, state and tempo.

The plug-ins go onto audio tracks as a user puts them there, with no pin changes: the LV2
takes the transport (time:Position) through an input of its own, which Ardour feeds on any
track. The session starts off the beat, so the sequencers' phase comes from the host's position;
the renderer is given the same start. Ardour runs the plug-ins on silence before an export
starts, where the renderer starts cold; so the takes begin LEAD_IN_SECONDS into the session and
the renderer's input begins with as much silence, during which the smoothed controls of both
come to the same values.

The sequence steps are not parameters: a fresh instance takes them from the user's default
preset, which exists only while the session is created. After the reopen they can come back
from the session alone, and the exports show whether they did.

Exit status 0 on success, 1 on a failure (with the reason on stderr).
"""

import argparse
import array
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

BPM = 97
RATE = 48000
RECORD_SECONDS = 4.0
# The take starts this far into the session; the renderer's input starts with as much silence.
LEAD_IN_SECONDS = 3.0
# Where the session, and so the export and the host's transport, starts: off the beat (a beat
# at 97 BPM is 29,691 samples), so that the sequencers' phase comes from the host's position.
START_SAMPLE = 50000
# Sessions built, each from scratch, for exports that crash (see export()).
EXPORT_ATTEMPTS = 3
# Now and then, under load, Ardour 7.3's export starts its window 16 samples after the session's
# start, in either format: the whole export (audio and the transport the plug-in was given alike)
# is then the render 16 samples on, to 1e-8. That is the host's alignment, not the plug-in's
# sound: the comparison lines the two up first, within this many samples, and says so.
MAX_EXPORT_OFFSET = 32
TOLERANCE = 1e-5
LV2_URI = "https://velmorsonics.example.com/plugins/quorvane"

# Values in the parameters' own units; only linear ranges, so that the VST3's normalised values
# follow from the minimum and maximum.
SETTINGS = [
    ("fx_type_ctl_0", 9.0),      # LPF ...
    ("x_seq_active_0", 1.0),     # ... its cutoff from the X sequence
    ("x_seq_steps_0", 12.0),
    ("y_ctl_0", 0.6),
    ("fx_type_ctl_1", 2.0),      # PING-PONG, tempo-synced
    ("x_ctl_1", 0.45),
    ("y_ctl_1", 0.55),
    ("Dry_Wet", 80.0),
]
X_STEPS = [0.9, 0.1, 0.6, 0.3, 1.0, 0.0, 0.75, 0.2, 0.5, 0.85, 0.05, 0.4]


class Failure(Exception):
    pass


# ------------------------------------------------------------------------------------------
# WAV files: 32-bit float or 16/24/32-bit integer PCM in, 32-bit float out.

def read_wav(path):
    """Returns (rate, channels) with channels as lists of floats."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise Failure(f"{path}: no format or data")
    code, channels, rate, _, _, bits = fmt
    if code == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[:len(samples) // 4 * 4])
    elif code == 1 and bits in (16, 24, 32):
        width = bits // 8
        scale = float(1 << (bits - 1))
        count = len(samples) // width
        values = [int.from_bytes(samples[i * width:(i + 1) * width], "little", signed=True) / scale
                  for i in range(count)]
    else:
        raise Failure(f"{path}: unsupported format {code}/{bits}")
    return rate, [list(values[c::channels]) for c in range(channels)]


def write_wav(path, rate, channels):
    frames = len(channels[0])
    interleaved = array.array("f", [0.0]) * (frames * len(channels))
    for c, channel in enumerate(channels):
        interleaved[c::len(channels)] = array.array("f", channel)
    payload = interleaved.tobytes()
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(payload), b"WAVE", b"fmt ", 16, 3,
                         len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32,
                         b"data", len(payload))
    with open(path, "wb") as f:
        f.write(header + payload)


# ------------------------------------------------------------------------------------------

def run(command, env, what, timeout=90):
    started = time.monotonic()
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace", timeout=timeout)
    print(f"-- {what}: {time.monotonic() - started:.1f} s")
    if result.returncode != 0:
        raise Failure(f"{what} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


EXPORT_HANG_SECONDS = 60  # over ten times an export on a loaded machine


class ExportCrashed(Exception):
    pass


def export(tool, output, session_dir, snapshot, env):
    """ardour7-export of Ardour 7.3 dies now and then as it tears its export graph down (double
    free, signal 6), with or without plug-ins in the session; on a loaded machine it has also hung
    instead (an export takes about 5 s; one ran past 90 s). What a dying or hung run leaves behind
    (the session's files, the home's configuration) is no base for another try: the caller builds
    the session again from scratch."""
    if os.path.exists(output):
        os.remove(output)
    started = time.monotonic()
    try:
        result = subprocess.run([tool, "-b", "float", "-o", output, session_dir, snapshot], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                                timeout=EXPORT_HANG_SECONDS)
    except subprocess.TimeoutExpired:
        raise ExportCrashed(f"ardour7-export hung for {EXPORT_HANG_SECONDS} s exporting {snapshot}")
    print(f"-- export the {snapshot} track: {time.monotonic() - started:.1f} s")
    if result.returncode < 0:
        last_lines = "\n".join(result.stdout.splitlines()[-6:])
        raise ExportCrashed(f"ardour7-export died by signal {-result.returncode} exporting {snapshot}:\n{last_lines}")
    if result.returncode != 0:
        raise Failure(f"export of {snapshot} failed ({result.returncode}):\n{result.stdout}")


def parameter_ranges(render, env):
    """id -> (name, minimum, maximum) from the renderer's parameter list."""
    ranges = {}
    for line in run([render, "--list-params"], env, "list parameters").splitlines():
        fields = line.split("\t")
        if len(fields) >= 5:
            ranges[fields[1]] = (fields[2], float(fields[3]), float(fields[4]))
    return ranges


def host_settings(fmt, ranges):
    """(control name, host value) pairs: raw values for the LV2, normalised for the VST3."""
    if fmt == "LV2":
        return [(pid, value) for pid, value in SETTINGS]
    result = []
    for pid, value in SETTINGS:
        name, low, high = ranges[pid]
        result.append((name, (value - low) / (high - low)))
    return result


def is_near(got, expected):
    try:
        return got is not None and abs(float(got) - expected) < 1e-4
    except ValueError:
        return False


def decode_juce_base64(text):
    """JUCE's MemoryBlock::toBase64Encoding: "<size>." then 6 bits a character, low bits first."""
    size, _, encoded = text.partition(".")
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = 0
    for k, char in enumerate(encoded):
        value |= alphabet.index(char) << (6 * k)
    return (value & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def lv2_state(session_dir, snapshot):
    """Parameters and steps of the LV2 instance as saved in a snapshot of the session."""
    root = ElementTree.parse(os.path.join(session_dir, snapshot + ".ardour")).getroot()
    for processor in root.iter("Processor"):
        if processor.get("type") == "lv2":
            folder = os.path.join(session_dir, "plugins", processor.get("id"),
                                  processor.find("lv2").get("state-dir"))
            break
    else:
        raise Failure(f"no LV2 plug-in in the snapshot {snapshot}")
    with open(os.path.join(folder, "state.ttl"), encoding="utf-8") as f:
        match = re.search(r':StateString> "([^"]+)"', f.read())
    if match is None:
        raise Failure(f"no plug-in state in {folder}")
    # copyXmlToBinary: a magic number, the length, then the XML text
    blob = decode_juce_base64(match.group(1))
    magic, length = struct.unpack("<II", blob[:8])
    if magic != 0x21324356:
        raise Failure("the LV2 state is not an XML state")
    document = ElementTree.fromstring(blob[8:8 + length].rstrip(b"\0").decode("utf-8"))
    parameters = {p.get("id"): p.get("value") for p in document.iter("PARAM")}
    steps = {}
    for sequences in document.iter("SequenceData"):
        for key, value in sequences.attrib.items():
            steps[key] = [float(v) for v in re.findall(r"-?[0-9.eE+-]+", value)]
    return {"parameters": parameters, "steps": steps}


def encode(settings):
    return ";".join(f"{key}={value!r}" for key, value in settings)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lua", required=True, help="ardour7-lua")
    parser.add_argument("--export", required=True, help="ardour7-export")
    parser.add_argument("--vst3-scanner", help="ardour-vst3-scanner; without it only the LV2 runs")
    parser.add_argument("--render", required=True, help="quorvane-render")
    parser.add_argument("--lv2-bundle", required=True)
    parser.add_argument("--vst3-bundle")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quorvane-ardour-")
    try:
        test(args, work)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        if args.keep:
            print(f"work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("PASSED")
    return 0


def build_session(args, work):
    """Everything up to the exports, in a work folder of its own: home, session, takes."""
    os.makedirs(work)
    scripts = os.path.dirname(os.path.abspath(__file__))
    home = os.path.join(work, "home")
    os.makedirs(home)

    # A fresh home: nothing of a user's Ardour configuration, plug-ins or presets leaks in.
    env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "LV2_", "VST3_"))}
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "LV2_PATH": os.path.dirname(os.path.abspath(args.lv2_bundle)),
        "QV_SCRIPTS": scripts,
    })

    formats = ["LV2"]
    vst3_id = ""
    if args.vst3_scanner and args.vst3_bundle:
        os.makedirs(os.path.join(home, ".vst3"))
        bundle = os.path.join(home, ".vst3", "Quorvane.vst3")
        os.symlink(os.path.abspath(args.vst3_bundle), bundle)
        # Debian installs the scanner beside Ardour's private libraries, off the library path.
        scanner_env = dict(env, LD_LIBRARY_PATH=os.path.dirname(os.path.abspath(args.vst3_scanner)))
        scan = run([args.vst3_scanner, "-f", "-v", bundle], scanner_env, "scan the VST3")
        marker = 'uid="'
        if marker in scan:
            vst3_id = scan.split(marker, 1)[1].split('"', 1)[0]
            formats.append("VST3")
        else:
            print("-- Ardour's scanner did not index the VST3; only the LV2 is tested:\n" + scan)

    ranges = parameter_ranges(args.render, env)

    # The steps, as the user's default preset that every new instance starts from.
    steps = "0:x=" + ",".join(repr(v) for v in X_STEPS)
    blank = os.path.join(work, "blank.wav")
    write_wav(blank, RATE, [[0.0], [0.0]])
    steps_state = os.path.join(work, "steps-state.xml")
    run([args.render, "--steps", steps, "--save-state", steps_state, blank, os.path.join(work, "blank-out.wav")],
        env, "write the steps' state")
    presets = os.path.join(home, "Library", "Audio", "Presets", "Velmor_Sonics", "Quorvane")
    os.makedirs(presets, exist_ok=True)
    default_preset = os.path.join(presets, "User_Default.qvnp")
    shutil.copyfile(steps_state, default_preset)

    session_dir = os.path.join(work, "session")
    env.update({
        "QV_SESSION_DIR": session_dir,
        "QV_SESSION_NAME": "quorvane",
        "QV_BPM": str(BPM),
        "QV_RECORD_SECONDS": str(RECORD_SECONDS),
        "QV_LEAD_IN_SECONDS": str(LEAD_IN_SECONDS),
        "QV_START_SAMPLE": str(START_SAMPLE),
        "QV_FORMATS": ",".join(formats),
        "QV_LV2_URI": LV2_URI,
        "QV_VST3_ID": vst3_id,
    })
    for fmt in formats:
        env[f"QV_{fmt}_SETTINGS"] = encode(host_settings(fmt, ranges))

    created = run([args.lua, os.path.join(scripts, "create_session.lua")], env, "create the session")
    print("\n".join(line for line in created.splitlines() if line.startswith("QV block")))

    # From here on the steps can only come from the session.
    os.remove(default_preset)
    reopened = run([args.lua, os.path.join(scripts, "reopen_session.lua")], env, "reopen the session")
    errors = []
    if "VST3" in formats:
        # Ardour holds a VST3's parameter values itself (normalised).
        values = {}
        for line in reopened.splitlines():
            fields = line.split("|")
            if fields[0] == "QV value" and len(fields) == 4:
                values[(fields[1], fields[2])] = fields[3]
        for key, expected in host_settings("VST3", ranges):
            got = values.get(("VST3", key))
            if not is_near(got, expected):
                errors.append(f"VST3 {key}: {got} after the reopen, set to {expected}")
    # Ardour hands an LV2's parameters over as properties and keeps no values of them: what came
    # back is in the state the reopened instance saved, as is every step.
    state = lv2_state(session_dir, "LV2")
    for key, expected in SETTINGS:
        got = state["parameters"].get(key)
        if not is_near(got, expected):
            errors.append(f"LV2 {key}: {got} after the reopen, set to {expected}")
    steps_back = state["steps"].get("seq_0_0", [])[:len(X_STEPS)]
    if any(not is_near(a, b) for a, b in zip(steps_back, X_STEPS)) or len(steps_back) != len(X_STEPS):
        errors.append(f"LV2 X steps of block 1: {steps_back} after the reopen, set to {X_STEPS}")
    if errors:
        raise Failure("parameters did not come back:\n" + "\n".join(errors))
    print(f"-- parameters came back in {', '.join(formats)}")

    # The recorded input, as one stereo file for the renderer.
    take_files = {}
    for line in created.splitlines():
        fields = line.split("|")
        if fields[0] == "QV take" and len(fields) == 4:
            take_files.setdefault(fields[1], {})[int(fields[2])] = fields[3]
    takes = {}
    for fmt in formats:
        files = take_files.get(fmt, {})
        if sorted(files) != [0, 1]:
            raise Failure(f"the {fmt} track did not record a stereo take: {files}")
        channels = []
        for c in (0, 1):
            rate, data = read_wav(files[c])
            channels.append(data[0])
        takes[fmt] = os.path.join(work, f"input-{fmt}.wav")
        # The export starts at the session's start, the take LEAD_IN_SECONDS into the session.
        lead_in = [0.0] * (int(LEAD_IN_SECONDS * rate) - START_SAMPLE)
        write_wav(takes[fmt], rate, [lead_in + channel for channel in channels])

    return {"env": env, "session_dir": session_dir, "formats": formats, "takes": takes,
            "steps_state": steps_state, "work": work}


def test(args, work):
    for attempt in range(1, EXPORT_ATTEMPTS + 1):
        session = build_session(args, os.path.join(work, f"attempt-{attempt}"))
        try:
            export_and_compare(args, session)
            return
        except ExportCrashed as crash:
            print(f"-- {crash} (attempt {attempt}); the session is built again from scratch")
            shutil.rmtree(session["work"], ignore_errors=True)
    raise Failure(f"ardour7-export crashed in each of {EXPORT_ATTEMPTS} sessions")


def export_and_compare(args, session):
    env, work = session["env"], session["work"]
    render_args = ["--bpm", str(BPM), "--start", str(START_SAMPLE), "--state", session["steps_state"]]
    for key, value in SETTINGS:
        render_args += ["--set", f"{key}={value!r}"]

    for fmt in session["formats"]:
        exported = os.path.join(work, f"export-{fmt}.wav")
        export(args.export, exported, session["session_dir"], fmt, env)
        rendered = os.path.join(work, f"render-{fmt}.wav")
        run([args.render] + render_args + [session["takes"][fmt], rendered], env, f"render the {fmt} input")
        compare(fmt, exported, rendered, int(LEAD_IN_SECONDS * RATE) - START_SAMPLE)


def export_offset(exported, rendered, take_start):
    """The lag k (export[i] == render[i + k]) that best lines the two up just after the take
    starts, within MAX_EXPORT_OFFSET."""
    window = range(take_start + 2048, take_start + 4096)
    e, r = exported[0], rendered[0]
    best = None
    for k in range(-MAX_EXPORT_OFFSET, MAX_EXPORT_OFFSET + 1):
        d = max(abs(e[i] - r[i + k]) for i in window)
        if best is None or d < best[0]:
            best = (d, k)
    return best[1]


def compare(fmt, exported_path, rendered_path, take_start):
    rate, exported = read_wav(exported_path)
    _, rendered = read_wav(rendered_path)
    frames = len(rendered[0])
    if len(exported[0]) != frames:
        raise Failure(f"{fmt}: export of {len(exported[0])} frames against {frames} rendered")
    offset = export_offset(exported, rendered, take_start)
    worst, where, level = 0.0, 0, 0.0
    for c in range(2):
        e, r = exported[c], rendered[c]
        for i in range(max(0, -offset), min(frames, frames - offset)):
            d = abs(e[i] - r[i + offset])
            level = max(level, abs(r[i + offset]))
            if d > worst:
                worst, where = d, i
    shifted = f", the export's window {offset} samples late" if offset else ""
    print(f"-- {fmt}: {frames} frames, peak {level:.3f}; largest difference {worst:.3g} at frame {where}{shifted}")
    if level < 0.01:
        raise Failure(f"{fmt}: the export is nearly silent")
    if worst > TOLERANCE:
        raise Failure(f"{fmt}: the export differs from quorvane-render by {worst:.3g} at frame {where}{shifted}")


if __name__ == "__main__":
    sys.exit(main())
