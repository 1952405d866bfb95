#!/usr/bin/env python3
"""The ZigBee components of the 32-bit build through its `wirebench run` against the stand-in
library the tests build (tests/tools/standins/zbdevice.c, found on LD_LIBRARY_PATH as
libzbdevice.so), one batch process for the table: the coordinator's opens (settings out of range,
a re-open that closes first, a failure that leaves it closed), the devices' connection texts (no
network, searching then connected, not found at once and after the retries, lost connection and
reconnecting), readings from notifications on the library's thread (sleep: steps let the UI
thread's drain deliver them), a callback added once per end point and removed before the end
point goes, a late notification dropped, outlet actions, the reporting records (laid out by
python's struct) and a missing library's message once.

    check_netvox.py TOOL STANDIN_DIR WORK_DIR [CASE...]
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standin_check import Check, compare, main, wbrun  # noqa: E402

USB, OUTLET, TEMP, ALARM, LIGHT = 1037, 1038, 1039, 1040, 1041
MESSAGE = "To interface to a Netvox device you need libzbdevice.so installed on your system."


def schematic(devices):
    """devices: (type, prefix, [(pin, name, type) inputs], [(pin, name, type) outputs]); each
    device's pins get module inputs and outputs named PREFIX + name."""
    comps, links = [], []
    for k, (type_id, prefix, ins, outs) in enumerate(devices):
        at = len(comps)
        comps.append({"type": type_id, "label": prefix or "usb", "x": 30, "y": 2 + 30 * k})
        for j, (pin, name, kind) in enumerate(ins):
            comps.append(wbrun.io(prefix + name, kind, 1, 2 + 30 * k + 2 * j, "in"))
            links.append(((len(comps) - 1, 0), (at, pin)))
        for j, (pin, name, kind) in enumerate(outs):
            comps.append(wbrun.io(prefix + name, kind, 70, 2 + 30 * k + 2 * j, "out"))
            links.append(((at, pin), (len(comps) - 1, 0)))
    return wbrun.module("zigbee", comps, links)


COORDINATOR = (USB, "", [(0, "Connect", "Trigger"), (1, "First", "Int"), (2, "Second", "Int")],
               [(0, "Connected", "Boolean"), (1, "Status", "String")])


CHECK = Check("ZB_STANDIN_LOG", "ZB_STANDIN_SCRIPT")
run = CHECK.run


def pick(block, names):
    return {n: block[n] for n in names}


def report_record(data_type, minimum, maximum, change):
    """The attribute reporting configuration record: direction, attribute, data type, minimum
    and maximum interval, reportable change, time-out."""
    return struct.pack("<BxHBxHHxxIxxH", 0, 0, data_type, minimum, maximum, change, 0).hex()


SENSOR_INS = [(0, "Addr", "String"), (1, "Conn", "Trigger"), (2, "Check", "Trigger"), (3, "Min", "Int"),
              (4, "Max", "Int"), (5, "Change", "Int")]


def case_coordinator():
    temp = (TEMP, "A", SENSOR_INS, [(0, "Text", "String"), (1, "Power", "Int"), (2, "Temp", "Float"),
                                    (3, "Hum", "Float"), (4, "UV", "Int")])
    light = (LIGHT, "B", SENSOR_INS[:2], [(0, "Text", "String"), (2, "Bright", "Int")])
    script = ("init 0 -2\nnode AA 1\nnode BB 1 4\nvalue temperature 21.5\nvalue humidity 40\nvalue ultraviolet 3\n"
              "value node_power 77\nvalue brightness 850\nnotify 5\nlate\n")
    steps = ["AConn!", "wait:10", "Second=0", "Connect!", "wait:10", "First=1", "Second=2", "Connect!", "wait:10",
             'AAddr="AA"', "AConn!", "wait:10", "sleep:100", "AConn!", "wait:10", "AMin=10", "AMax=600",
             "AChange=5", "wait:10", 'BAddr="BB"', "BConn!", "wait:10", "wait:1050", "wait:1050", "sleep:100",
             "Connect!", "wait:10", "sleep:100"]
    blocks, calls, _ = run("coordinator", schematic([COORDINATOR, temp, light]), steps, script)
    problems = []
    compare(problems, "a device before the coordinator opened", blocks[2]["AText"], "No Network Found")
    compare(problems, "settings out of range", pick(blocks[5], ["Connected", "Status"]),
            {"Connected": False, "Status": "Not Connected"})
    compare(problems, "opened", pick(blocks[9], ["Connected", "Status"]), {"Connected": True, "Status": "Connected"})
    compare(problems, "found", blocks[12]["AText"], "Connected")
    compare(problems, "readings from the notification", pick(blocks[13], ["APower", "ATemp", "AHum", "AUV"]),
            {"APower": 77, "ATemp": 21.5, "AHum": 40, "AUV": 3})
    compare(problems, "searching, then found at the second retry",
            [blocks[k]["BText"] for k in (22, 23, 24)], ["Searching", "Searching", "Connected"])
    compare(problems, "the light's reading", blocks[25]["BBright"], 850)
    # The failed re-open: closed, no device keeps its end point, the late notifications dropped.
    compare(problems, "after the failed re-open", pick(blocks[28], ["Connected", "Status", "AText", "ATemp", "BText",
                                                                   "BBright"]),
            {"Connected": False, "Status": "Device Not Found", "AText": "No Network Found", "ATemp": 0,
             "BText": "No Network Found", "BBright": 0})
    acting = [c for c in calls if not c.startswith("zb_node_by_ieee")]
    compare(problems, "calls", acting, [
        "zb_initialize 0 1 2 ok", "zb_clear_nodes",
        "zb_device_add_callback AA",                      # once, though connected twice
        "zb_endpoint_configure_report AA 1026 1 " + report_record(0x29, 10, 0, 0),
        "zb_endpoint_configure_report AA 1026 1 " + report_record(0x29, 10, 600, 0),
        "zb_endpoint_configure_report AA 1026 1 " + report_record(0x29, 10, 600, 5),
        "zb_add_device_by_ieee BB", "zb_device_add_callback BB",
        "zb_device_del_callback AA", "zb_device_del_callback BB", "zb_invalidate ok",  # removed before the close
        "zb_initialize 0 1 2 ok",
    ])
    # Two at the connect, one at each retry, one for the power level of the notification.
    compare(problems, "look-ups of BB", calls.count("zb_node_by_ieee BB"), 5)
    return problems


def case_devices():
    outlet_c = (OUTLET, "C", SENSOR_INS[:2], [(0, "Text", "String")])
    alarm_d = (ALARM, "D", SENSOR_INS[:2], [(0, "Text", "String")])
    temp_e = (TEMP, "E", SENSOR_INS[:3], [(0, "Text", "String")])
    outlet_f = (OUTLET, "F", SENSOR_INS[:2] + [(3, "On", "Boolean"), (4, "Toggle", "Trigger")],
                [(0, "Text", "String"), (2, "IsOn", "Boolean"), (3, "Current", "Int"), (4, "Voltage", "Int"),
                 (5, "Power", "Int"), (6, "Energy", "Float")])
    alarm_g = (ALARM, "G", SENSOR_INS[:2] + [(3, "Heart", "Int")],
               [(0, "Text", "String"), (1, "Power", "Int"), (2, "Zone", "String"), (3, "Period", "Int"),
                (4, "F1", "Boolean"), (5, "F2", "Boolean"), (6, "F3", "Boolean")])
    script = ("node CC 0\nnode EE 1\ndead EE 1\nnode FF 1\nnode GG 1\nvalue zone_type 2\nvalue flag1 1\n"
              "value flag2 2\nvalue flag3 1\nvalue zone_power 9\nvalue heartbeat 300\nvalue status 1\n"
              "value current 120\nvalue voltage 230\nvalue power 27\nvalue energy 1.5\nnotify 1\n")
    steps = ["First=0", "Second=1", "Connect!", "wait:10",
             'CAddr="CC"', "CConn!", "wait:10",
             'DAddr="DD"', "DConn!", "wait:10", "wait:32000",
             'EAddr="EE"', "ECheck!", "wait:10", "EConn!", "wait:10",
             "FOn=true", "wait:10", 'FAddr="FF"', "FConn!", "wait:10", "sleep:100",
             "FOn=false", "FOn=true", "FToggle!", "wait:10",
             'GAddr="GG"', "GConn!", "wait:10", "sleep:100", "GHeart=60", "wait:10"]
    devices = [COORDINATOR, outlet_c, alarm_d, temp_e, outlet_f, alarm_g]
    blocks, calls, _ = run("devices", schematic(devices), steps, script)
    problems = []
    compare(problems, "a node without end points", blocks[7]["CText"], "Not Found")
    compare(problems, "a search", (blocks[10]["DText"], blocks[11]["DText"]), ("Searching", "Not Found"))
    compare(problems, "look-ups of DD (the first look, the one after asking, 31 retries)",
            calls.count("zb_node_by_ieee DD"), 33)
    compare(problems, "a silent device, then it answers", (blocks[14]["EText"], blocks[16]["EText"]),
            ("Lost Connection", "Connected"))
    compare(problems, "the outlet", pick(blocks[22], ["FText", "FIsOn", "FCurrent", "FVoltage", "FPower", "FEnergy"]),
            {"FText": "Connected", "FIsOn": True, "FCurrent": 120, "FVoltage": 230, "FPower": 27, "FEnergy": 1.5})
    compare(problems, "the alarm", pick(blocks[30], ["GText", "GPower", "GZone", "GPeriod", "GF1", "GF2", "GF3"]),
            {"GText": "Connected", "GPower": 9, "GZone": "Contact Switch", "GPeriod": 300, "GF1": True, "GF2": False,
             "GF3": True})
    acting = [c for c in calls if not c.startswith("zb_node_by_ieee")]
    want = ["zb_initialize 0 0 1 ok", "zb_clear_nodes", "zb_add_device_by_ieee DD", "zb_device_add_callback EE",
            "zb_check_device_alive EE 3", "zb_check_device_alive EE 3", "zb_device_add_callback FF",
            "zb_outlet_turn_off FF", "zb_outlet_turn_on FF", "zb_outlet_toggle FF", "zb_device_add_callback GG",
            "zb_ias_write_heartbeat_period GG 60"]
    # The run's end closes the coordinator after the devices dropped their end points.
    compare(problems, "calls", acting[:len(want)], want)
    rest = acting[len(want):]
    compare(problems, "the close", (sorted(rest[:-1]), rest[-1:]),
            (["zb_device_del_callback EE", "zb_device_del_callback FF", "zb_device_del_callback GG"],
             ["zb_invalidate ok"]))
    return problems


def case_missing():
    """Without the library: the coordinator's message once, its status, and no network."""
    temp = (TEMP, "A", SENSOR_INS[:2], [(0, "Text", "String")])
    steps = ["First=0", "Second=1", "Connect!", "wait:10", "Connect!", "wait:10", "AConn!", "wait:10"]
    blocks, _, err = run("missing", schematic([COORDINATOR, temp]), steps, "", library=False)
    problems = []
    compare(problems, "the message", err.count(MESSAGE), 1)
    compare(problems, "after the connects", pick(blocks[-1], ["Connected", "Status", "AText"]),
            {"Connected": False, "Status": "Netvox DLLs Missing", "AText": "No Network Found"})
    return problems


CASES = {"coordinator": case_coordinator, "devices": case_devices, "missing": case_missing}


if __name__ == "__main__":
    main(CASES, CHECK)
