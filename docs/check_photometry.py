#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
"""Opens a photographic picture ovix-render wrote as FITS and its star catalogue with astropy, and
checks the light of the brightest stars by aperture photometry with numpy.

    python3 docs/check_photometry.py picture.fits [catalogue.fits | catalogue.csv]

Without a catalogue, the picture's own STARS table is read. Exits 1 when a star's measured light
is off by more than 2 % (or five times the noise in its aperture) or its light peaks elsewhere.
"""
import sys

import numpy as np
from astropy.io import fits
from astropy.table import Table


def read_catalogue(path):
    """The stars as a table with the FITS table's column names, from either form of the catalogue."""
    if path.lower().endswith(".csv"):
        t = Table.read(path, format="ascii.csv")
        return Table({"ID": t["id"], "X": t["x_fits"], "Y": t["y_fits"], "FLUX_G": t["flux_g_adu"],
                      "PHASE": t["phase"], "INSIDE": t["inside"] == 1})
    return Table.read(path, hdu="STARS")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with fits.open(sys.argv[1]) as hdul:
        header = hdul[0].header
        # (plane, row, column): planes R, G, B; row 0 is the bottom of the picture, so the pixel
        # centred at FITS (X, Y) is data[:, Y - 1, X - 1].
        data = hdul[0].data.astype(np.float64)
    stars = read_catalogue(sys.argv[2] if len(sys.argv) == 3 else sys.argv[1])
    green = data[1]
    height, width = green.shape
    rows, cols = np.mgrid[1:height + 1, 1:width + 1]  # each pixel's FITS coordinates

    radius = 5.0 * header["SEEING"]
    sky_sigma = header["SKYSIGMA"]
    failed = 0
    checked = 0
    for star in sorted(stars[stars["INSIDE"]], key=lambda s: -s["FLUX_G"]):
        x, y = star["X"], star["Y"]
        if not (radius + 6 < x < width - radius - 6 and radius + 6 < y < height - radius - 6):
            continue  # the sky annulus must lie on the picture
        d2 = (cols - x) ** 2 + (rows - y) ** 2
        aperture = d2 <= radius ** 2
        annulus = (d2 > (radius + 2) ** 2) & (d2 <= (radius + 6) ** 2)
        sky = np.median(green[annulus])
        measured = np.sum(green[aperture] - sky)
        tolerance = max(0.02 * star["FLUX_G"], 5.0 * sky_sigma * np.sqrt(aperture.sum()))
        near = d2 <= 2.0
        peak_row, peak_col = np.unravel_index(np.argmax(np.where(d2 <= 9.0, green, -np.inf)), green.shape)
        peak_ok = near[peak_row, peak_col]
        ok = abs(measured - star["FLUX_G"]) <= tolerance and peak_ok
        failed += not ok
        checked += 1
        print(f"star {star['ID']:>6} at ({x:8.2f}, {y:8.2f}): G {star['FLUX_G']:10.1f} ADU in the catalogue, "
              f"{measured:10.1f} measured, peak at ({peak_col + 1}, {peak_row + 1}) {'ok' if ok else 'WRONG'}")
        if checked == 3:
            break
    if checked == 0:
        print("no star far enough from the edges to measure", file=sys.stderr)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
