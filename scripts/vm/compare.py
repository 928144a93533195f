#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The judgements of the guest's checks (scripts/vm/checks.sh).

compare.py LOGS CHECK RUN [ARGS...]: reads what corvane-report printed in
LOGS/RUN.{out,err,rc} and what the system's own tools printed (sensors -j,
smartctl, nvme-cli, sysfs), and exits 0 when CHECK holds, else 1 with the
reason on stdout.
"""
import glob
import json
import math
import os
import re
import sys

logs = sys.argv[1]
STUB_CHIPS = [("w83782d", "2d"), ("lm85", "2e"), ("lm75", "48"), ("lm90", "4c")]
# The rails a voltage row stands for; a core voltage varies by CPU.
NOMINAL = {"+2.5V": 2.5, "+3.3V": 3.3, "+5V": 5.0, "+12V": 12.0, "-5V": -5.0, "-12V": -12.0, "+5VSB": 5.0,
           "+VBAT": 3.0}


class Failed(Exception):
    pass


def need(cond, why):
    if not cond:
        raise Failed(why)


def text(run, ext):
    try:
        with open(os.path.join(logs, f"{run}.{ext}"), encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def rc(run):
    return int(text(run, "rc").strip() or -1)


def cycles(run):
    out = [json.loads(line) for line in text(run, "out").splitlines() if line.startswith("{")]
    need(out, f"{run}: no JSON cycle printed (exit {rc(run)}; stderr: {text(run, 'err')[:300]})")
    return out


def kernel_chips(cycle):
    return [c for c in cycle["chips"] if c["bus"] == 3]


def sensors():
    with open(os.path.join(logs, "sensors.json"), encoding="utf-8") as f:
        return json.load(f)


def sensors_chip(name, addr):
    for key, value in sensors().items():
        if key.startswith(name + "-i2c-") and key.endswith("-" + addr):
            return value
    raise Failed(f"sensors -j has no {name} at 0x{addr}")


def inputs(chip, kind):
    """{number: value} of sensors' kind inputs: temp, in, fan."""
    found = {}
    for feature in chip.values():
        if not isinstance(feature, dict):
            continue
        for key, value in feature.items():
            m = re.fullmatch(kind + r"(\d+)_input", key)
            if m:
                found[int(m.group(1))] = value
    return found


def slot(cycle, name):
    for s in cycle["slots"]:
        if s["name"] == name:
            return s
    raise Failed(f"no slot {name}")


def positions(cycle):
    return [p for p in cycle["disks"]["positions"] if p and p.get("model")]


def kelvin_to_c(value):
    return int(value) - 273


def attr190(disk):
    for line in text(f"smartctl-{disk}", "txt").splitlines():
        fields = line.split()
        if fields and fields[0] == "190":
            return int(re.match(r"\d+", fields[9]).group(0))
    raise Failed(f"smartctl shows no attribute 190 for {disk}")


def check_chips(run):
    need(rc(run) == 0, f"exit code {rc(run)}")
    chips = kernel_chips(cycles(run)[0])
    got = [(c["name"], (c["device"] or "")[-4:]) for c in chips]
    want = [(n, "00" + a) for n, a in STUB_CHIPS]
    need(got == want, f"chips {got}, expected {want}")


def check_readings(run):
    for chip in kernel_chips(cycles(run)[0]):
        ref = sensors_chip(chip["name"], chip["device"][-2:])
        for n, v in inputs(ref, "temp").items():
            need(chip["temps"][n - 1] == math.ceil(v), f"{chip['name']} temp{n}: {chip['temps'][n - 1]}, sensors {v}")
        for n, v in inputs(ref, "in").items():
            need(abs(chip["volts"][n] - v) < 0.006, f"{chip['name']} in{n}: {chip['volts'][n]}, sensors {v}")
        for n, v in inputs(ref, "fan").items():
            need(chip["fans"][n - 1] == v, f"{chip['name']} fan{n}: {chip['fans'][n - 1]}, sensors {v}")


def check_same_as_root(run, root_run):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    mine = [(c["name"], c["temps"], c["volts"], c["fans"]) for c in kernel_chips(cycles(run)[0])]
    root = [(c["name"], c["temps"], c["volts"], c["fans"]) for c in kernel_chips(cycles(root_run)[0])]
    need(mine == root, f"user {mine} != root {root}")


def chip_of(cycle, index):
    return next(c for c in cycle["chips"] if c["index"] == index)


def check_lm85_rails(run):
    # The W83782D comes first and takes VCoreA (its in0); the lm85's rails take
    # the rows left free. +3.3V may be either chip's in2.
    cycle = cycles(run)[0]
    lm85 = next(c for c in kernel_chips(cycle) if c["name"] == "lm85")
    ref = inputs(sensors_chip("lm85", "2e"), "in")
    for name, n in (("+2.5V", 0), ("+5V", 3), ("+12V", 4)):
        s = slot(cycle, name)
        need(s["chip"] == lm85["index"] and s["value"] is not None, f"{name} is not bound to the lm85: {s}")
        need(abs(s["value"] - ref[n]) < 0.006, f"{name} reads {s['value']}, lm85 in{n} is {ref[n]}")
    s = slot(cycle, "+3.3V")
    need(s["value"] is not None and s["sensor"] == 3, f"+3.3V is not bound to an in2: {s}")


def check_bindings(run):
    # Every bound chip row reads the input it names, as sensors -j gives it.
    cycle = cycles(run)[0]
    kinds = {"temp": ("temps", "temp", 0), "volt": ("volts", "in", -1), "fan": ("fans", "fan", 0)}
    names = [s["name"] for s in cycle["slots"]]
    for s in cycle["slots"]:
        if s["chip"] == 255 or s["name"].startswith("HD"):
            continue
        i = names.index(s["name"])
        kind = "temp" if i < 3 else "volt" if i < 21 else "fan"
        _, prefix, offset = kinds[kind]
        chip = chip_of(cycle, s["chip"])
        ref = inputs(sensors_chip(chip["name"], chip["device"][-2:]), prefix)
        want = ref[s["sensor"] + offset]
        want = math.ceil(want) if kind == "temp" else want
        need(s["value"] is not None and abs(s["value"] - want) < 0.006,
             f"{s['name']} ({chip['name']} {prefix}{s['sensor'] + offset}) reads {s['value']}, sensors {want}")


def check_rails_nominal(run):
    cycle = cycles(run)[0]
    for name, nominal in NOMINAL.items():
        value = slot(cycle, name)["value"]
        if value is not None:
            chip = chip_of(cycle, slot(cycle, name)["chip"])["name"]
            need(abs(value - nominal) <= 0.15 * abs(nominal), f"{name} shows {value} V from the {chip}")


def check_isa_not_refused(run):
    err = text(run, "err")
    need("no direct port access" not in err, f"stderr: {err[:300]}")
    trace = text("isa-strace", "txt")
    need(re.search(r"iopl\(3\)\s*= 0", trace), f"root never took the ports: {trace[:300]}")


def check_rebind(run):
    all_cycles = cycles(run)
    need(rc(run) == 0, f"exit code {rc(run)}")
    first = next(c for c in kernel_chips(all_cycles[0]) if c["name"] == "lm90")
    last = [c for c in kernel_chips(all_cycles[-1]) if c["name"] == "lm90"]
    need(last, "the lm90 is gone in the last cycle")
    last = last[0]
    need(last["index"] == first["index"], f"chip number {first['index']} became {last['index']}")
    need(last["fresh"] and last["temps"][:2] == [40, 52], f"last cycle reads {last['temps']}, fresh {last['fresh']}")


def nvme_ref():
    with open(os.path.join(logs, "nvme-id-ctrl.json"), encoding="utf-8") as f:
        ctrl = json.load(f)
    with open(os.path.join(logs, "nvme-smart-log.json"), encoding="utf-8") as f:
        log = json.load(f)
    return ctrl["mn"].strip(), ctrl["sn"].strip(), kelvin_to_c(log["temperature"])


def check_nvme(run):
    need(rc(run) in (0,), f"exit code {rc(run)}")
    model, serial, temp = nvme_ref()
    disks = [p for p in positions(cycles(run)[0]) if p["model"] == model]
    need(disks, f"no disk {model} in {positions(cycles(run)[0])}")
    need(disks[0]["serial"] == serial and disks[0]["temp"] == temp,
         f"{disks[0]}, nvme-cli: serial {serial}, {temp} °C")


def check_sata(run):
    got = positions(cycles(run)[0])
    for n, disk in ((0, "sda"), (1, "sdb")):
        model = f"CORVANE SATA DISK {n}"
        found = [p for p in got if p["model"] == model]
        need(found, f"{model} is not listed: {got}")
        need(found[0]["serial"] == f"CORVSATA000{n + 1}", f"serial {found[0]['serial']}")
        need(found[0]["temp"] == attr190(disk), f"{model}: {found[0]['temp']} °C, attribute 190 is {attr190(disk)}")


def disk_set(run):
    return sorted((p["model"], p["serial"], p["temp"]) for p in positions(cycles(run)[0]))


def check_disks_same(run, root_run):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    need(disk_set(run) == disk_set(root_run) and len(disk_set(run)) == 3,
         f"user {disk_set(run)}, root {disk_set(root_run)}")


def check_kernel_disks(run):
    want = []
    for name_file in glob.glob("/sys/class/hwmon/hwmon*/name"):
        with open(name_file) as f:
            name = f.read().strip()
        if name in ("nvme", "drivetemp"):
            with open(os.path.join(os.path.dirname(name_file), "temp1_input")) as f:
                want.append(round(int(f.read()) / 1000))
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    got = sorted(p["temp"] for p in cycles(run)[0]["disks"]["positions"] if p and p.get("temp") is not None)
    need(want and got == sorted(want), f"temperatures {got}, the kernel's {sorted(want)}")


def pwm(state):
    value, enable = state.split()
    return int(value), int(enable)


def check_fan_driven(run, before, after):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    powers = [int(m) for m in re.findall(r"CpuFan: \d+ RPM, Power = (\d+)%", text(run, "out"))]
    need(powers and min(powers) < 100, f"no CpuFan power below 100 % shown: {text(run, 'out')[:300]}")
    need(pwm(before)[1] == 2, f"pwm1_enable was {before} before")
    need(pwm(after) == (255, 2), f"pwm1 and pwm1_enable {after} after the end")


def check_fan_term(run, during, after):
    need(pwm(during)[1] == 1 and pwm(during)[0] < 255, f"pwm1 was never driven: {during}")
    need(pwm(after) == (255, 2), f"pwm1 and pwm1_enable {after} after SIGTERM")


def check_fan_user(run, before, after):
    need(rc(run) == 0, f"exit code {rc(run)}")
    need(before == after, f"pwm1 changed from {before} to {after}")
    need("Power =" not in text(run, "out"), f"power shown: {text(run, 'out')[:300]}")
    need("pwm" in text(run, "err"), f"stderr says nothing of the pwm files: {text(run, 'err')[:300]}")


def metric_lines(run, name):
    return [l for l in text(run, "metrics").splitlines() if l.startswith(name + "{") or l.startswith(name + " ")]


def check_metrics(run):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    chips = metric_lines(run, "corvane_chip_info")
    for name, _ in STUB_CHIPS:
        need(any(f'name="{name}"' in l for l in chips), f"no {name} in {chips}")
    need(len(metric_lines(run, "corvane_disk_info")) == 3, f"disks: {metric_lines(run, 'corvane_disk_info')}")
    need(metric_lines(run, "corvane_temperature_celsius"), "no temperature")


def check_nochip(run):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    cycle = cycles(run)[0]
    need(not cycle["chips"], f"chips: {cycle['chips']}")
    need(len(positions(cycle)) == 3, f"disks: {positions(cycle)}")
    need("no sensor chip found" in text(run, "err"), f"stderr: {text(run, 'err')[:300]}")


def check_nochip_text(run):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    out = text(run, "out")
    need(len(re.findall(r"^Disk \d+: ", out, re.M)) == 3, f"output: {out[:300]}")
    need("no sensor chip found" in out + text(run, "err"), f"stderr: {text(run, 'err')[:300]}")


def check_nochip_serve(run):
    need(rc(run) == 0, f"exit code {rc(run)}; stderr: {text(run, 'err')[:300]}")
    need(len(metric_lines(run, "corvane_disk_info")) == 3, f"metrics: {text(run, 'metrics')[:300]}")
    found = [l for l in text(run, "metrics").splitlines() if not l.startswith("#") and "found" in l]
    need(any(re.search(r'chips?.*\s0$', l) for l in found) and any(re.search(r"disks?.*\s3$", l) for l in found),
         f"no gauge of chips and disks found: {found}")
    need('href="/metrics"' in text(run, "index"), f"/ answers: {text(run, 'index')[:200]}")


def check_systemd_status(run, journal_run):
    status = text(run, "txt")
    need("corvanesvc.service - Corvane SMART service" in status, f"no service in: {status[:300]}")
    need(re.search(r"Active: active \(running\)", status), f"not running: {status[:400]}")
    need(re.search(r"TriggeredBy: .*corvanesvc\.socket", status), f"not started by its socket: {status[:400]}")
    # The unit's journal lines (after the date, host and sender) are the ones status shows.
    journal = [line.split(": ", 1)[1] for line in text(journal_run, "txt").splitlines()
               if not line.startswith("--") and ": " in line]
    need(any("Started corvanesvc.service" in line or "Started Corvane SMART service" in line for line in journal),
         f"no start in the journal: {journal}")
    need(all(line in status for line in journal[-3:]), f"status lacks the journal's lines {journal[-3:]}")


CHECKS = {
    "chips": check_chips,
    "readings": check_readings,
    "same-as-root": check_same_as_root,
    "lm85-rails": check_lm85_rails,
    "rails-nominal": check_rails_nominal,
    "bindings": check_bindings,
    "isa-not-refused": check_isa_not_refused,
    "rebind": check_rebind,
    "nvme": check_nvme,
    "sata": check_sata,
    "disks-same": check_disks_same,
    "kernel-disks": check_kernel_disks,
    "fan-driven": check_fan_driven,
    "fan-term": check_fan_term,
    "fan-user": check_fan_user,
    "metrics": check_metrics,
    "nochip": check_nochip,
    "nochip-text": check_nochip_text,
    "nochip-serve": check_nochip_serve,
    "systemd-status": check_systemd_status,
}

try:
    CHECKS[sys.argv[2]](*sys.argv[3:])
except Failed as e:
    print(e)
    sys.exit(1)
except (KeyError, IndexError, ValueError, TypeError, StopIteration, OSError) as e:
    print(f"{type(e).__name__}: {e}")
    sys.exit(1)
