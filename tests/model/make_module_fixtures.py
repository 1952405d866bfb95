#!/usr/bin/env python3
"""Writes the module blobs of the module record tests (fixtures/module_*.bin) from the record
layout (module_records.py), independently of the archive code under test. Run it from anywhere:

    python3 tests/model/make_module_fixtures.py
"""
import os
import struct

import module_records as m

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def many_inputs(version, n):
    """A root holding n module inputs, one per row, no links."""
    slots = [m.module_io(version, 138, 20, 0, "", 0, i % 1000) for i in range(n)]
    return m.blob(version, "many", slots, [], height=max(3, 2 * n + 2))


def one_link(version):
    """A module input linked to a module output."""
    slots = [m.module_io(version, 138, 2, 1, "", 0, 0, "in"), m.module_io(version, 139, 2, 1, "", 10, 0, "out")]
    return m.blob(version, "pair", slots, [m.link(version, 0, 0, 1, 0)], height=4)


def mixed_stream_flags(version):
    """A Stream module input whose flags claim both the boolean and the double stream kind (and a
    bit no kind uses), linked to a Mono module output: a damaged record the fuzzer found."""
    slots = [m.module_io(version, 138, 39, 0x2C, "", 0, 0, "in"), m.module_io(version, 139, 6, 1, "", 10, 0, "out")]
    return m.blob(version, "pair", slots, [m.link(version, 0, 0, 1, 0)], height=4)


def hostile_width(version):
    """A module input and a module output in a module whose record claims the lowest width."""
    slots = [m.module_io(version, 138, 2, 1, "", 0, 0, "in"), m.module_io(version, 139, 2, 1, "", 10, 0, "out")]
    return m.blob(version, "wide", slots, [], width=-2**31, height=-2**31)


def nested(version):
    """A root with a module input, a sub-module (itself holding a sub-module) and a module output."""
    deepest = m.module_slot(version, "deepest", [m.module_io(version, 138, 20, 0, "", 1, 1, "x")], [], height=4)
    inner = m.module_slot(version, "inner", [
        m.module_io(version, 138, 20, 0, "", 2, 2, "a"),
        deepest,
        m.module_io(version, 139, 20, 0, "", 20, 2, "b"),
    ], [m.link(version, 0, 0, 1, 0), m.link(version, 0, 0, 2, 0, out_order=1)], x=10, y=4, height=4)
    slots = [
        m.module_io(version, 138, 2, 1, "the value", 1, 2, "in"),
        inner,
        m.module_io(version, 139, 2, 1, "", 30, 2, "out"),
    ]
    links = [m.link(version, 0, 0, 1, 0), m.link(version, 1, 0, 2, 0)]
    return m.blob(version, "root", slots, links, height=4, sync_id=3, flags2=1)


def panel_chains(version):
    """A root whose front-panel chain feeds the front-panel chain of its sub-module "inner" (root's
    chain output names inner's chain input past inner's two slots: [2 + 1, 0]); the root also has a
    property-panel chain (from version 101 with the output record) and shows its property panel
    over its front panel; inner shows its front panel."""
    inner_slots = [m.module_io(version, 138, 20, 0, "", 2, 2, "a"), m.module_io(version, 139, 20, 0, "", 20, 2, "b")]
    inner_panel = m.panel_layout(version, view=(2.0, 1.0), outline=(12.0, 6.0), edges=0,
                                 content=(1.0, 1.0, 8.0, 4.0))
    inner = m.module_slot(version, "inner", inner_slots, [], x=10, y=4, height=6, panel_mode=254,
                          front=m.front_chain(version, inner_panel, order=0, output=m.wireless_out_record()))
    root_panel = m.panel_layout(version, outline=(24.0, 12.0))
    prop_panel = m.panel_layout(version, outline=(20.0, 8.0))
    return m.blob(version, "root", [inner], [], height=4, panel_mode=3, after_load=version > 100,
                  front=m.front_chain(version, root_panel, order=5,
                                      output=m.wireless_out_record(paths=[[3, 0]])),
                  properties=m.property_chain(version, prop_panel, output=m.wireless_out_record()),
                  open_shift=(2, 1))


def own_panel_and_chain_flag(version):
    """A module whose contents hold a front panel of its own while its record also sets the
    front-panel chain's flag (which no writer produces); properties pinned follows the chain."""
    panel = struct.pack("<h", 1191) + m.common(version, 1, 1, "") + m.panel_layout(version, outline=(10.0, 5.0))
    chain_panel = m.panel_layout(version, outline=(30.0, 9.0))
    return m.blob(version, "own", [panel], [], height=5, panel_mode=254, flags2=1,
                  front=m.front_chain(version, chain_panel, order=7, output=m.wireless_out_record()))


FIXTURES = {
    "module_count254_v175.bin": many_inputs(175, 254),
    "module_count255_v175.bin": many_inputs(175, 255),
    "module_count255_v107.bin": many_inputs(107, 255),
    "module_count255_v106.bin": many_inputs(106, 255),
    "module_link_v77.bin": one_link(77),
    "module_link_v78.bin": one_link(78),
    "module_nested_v175.bin": nested(175),
    "module_nested_v120.bin": nested(120),
    "module_hostile_width_v175.bin": hostile_width(175),
    "module_mixed_stream_flags_v77.bin": mixed_stream_flags(77),
    "module_panel_chains_v60.bin": panel_chains(60),
    "module_panel_chains_v61.bin": panel_chains(61),
    "module_panel_chains_v101.bin": panel_chains(101),
    "module_panel_chains_v175.bin": panel_chains(175),
    "module_own_panel_chain_flag_v175.bin": own_panel_and_chain_flag(175),
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
