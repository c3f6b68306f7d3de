#!/usr/bin/env python3
"""Writes the carbon frameworks of the ring-search tests into this directory:

  c60.xyz            buckminsterfullerene, from the truncated icosahedron
  graphene-48.xyz    graphene flakes of fused hexagons, 48, 64 and 100 atoms
  graphene-64.xyz
  graphene-100.xyz

Every bond is 1.42 Angstrom, which tolvix perceives as a single carbon-carbon bond (the next
nearest atoms are 2.3 Angstrom apart or more). Run it from anywhere: python3 make_frameworks.py
"""
import math
import os

BOND = 1.42
HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, title, points):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("%d\n%s\n" % (len(points), title))
        for x, y, z in points:
            f.write("C %12.6f %12.6f %12.6f\n" % (x, y, z))


def c60():
    # The truncated icosahedron of edge 2: the cyclic permutations of (0, +-1, +-3 phi),
    # (+-1, +-(2 + phi), +-2 phi) and (+-phi, +-2, +-(2 phi + 1)).
    phi = (1 + math.sqrt(5)) / 2
    scale = BOND / 2
    points = set()
    for base in ((0, 1, 3 * phi), (1, 2 + phi, 2 * phi), (phi, 2, 2 * phi + 1)):
        for sx in (1, -1):
            for sy in (1, -1):
                for sz in (1, -1):
                    v = (base[0] * sx, base[1] * sy, base[2] * sz)
                    for r in range(3):
                        w = v[r:] + v[:r]
                        points.add(tuple(round(c * scale, 6) + 0.0 for c in w))
    assert len(points) == 60
    return sorted(points)


def flake(rows, columns, extra):
    # Rows of hexagons, each row shifted by half a hexagon so that the flake stays compact,
    # and `extra` hexagons begun on the next row. Corners shared by hexagons are merged.
    centres = [(i - j // 2, j) for j in range(rows) for i in range(columns)]
    centres += [(i - rows // 2, rows) for i in range(extra)]
    points = {}
    for i, j in centres:
        cx = math.sqrt(3) * BOND * (i + j / 2)
        cy = 1.5 * BOND * j
        for k in range(6):
            angle = math.radians(90 + 60 * k)
            x, y = cx + BOND * math.cos(angle), cy + BOND * math.sin(angle)
            points.setdefault((round(x, 3), round(y, 3)), (x, y, 0.0))
    return list(points.values())


write("c60.xyz", "C60 fullerene", c60())
for rows, columns, extra, atoms in ((4, 4, 0, 48), (4, 5, 2, 64), (6, 6, 1, 100)):
    points = flake(rows, columns, extra)
    assert len(points) == atoms
    write("graphene-%d.xyz" % atoms, "graphene flake of %d carbon atoms" % atoms, points)
