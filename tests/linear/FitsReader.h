// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A FITS file opened for reading through CFITSIO, closed again on every way out: the tests read back
// the pictures, keywords and tables the program writes through it.
#pragma once

#include <QProcess>
#include <QString>

#include <fitsio.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

//! An open FITS file that closes itself; status holds CFITSIO's first error, 0 while all went well.
struct Fits
{
    fitsfile* f = nullptr;
    int status = 0;
    explicit Fits(const std::string& path) { fits_open_diskfile(&f, path.c_str(), READONLY, &status); }
    ~Fits()
    {
        int s = 0;
        if (f)
            fits_close_file(f, &s);
    }
    double number(const char* key)
    {
        double v = 0.0;
        fits_read_key(f, TDOUBLE, key, &v, nullptr, &status);
        return v;
    }
    int axesCount = 0; //!< NAXIS and NAXIS3 of the primary picture, as the last planes() read them
    long depth = 0;
    //! The primary picture: [plane][FITS row - 1][column - 1].
    std::vector<float> planes(long& w, long& h)
    {
        long axes[3] = {};
        fits_get_img_dim(f, &axesCount, &status);
        fits_get_img_size(f, 3, axes, &status);
        depth = axes[2];
        w = axes[0];
        h = axes[1];
        std::vector<float> data(static_cast<std::size_t>(w * h * 3));
        long first[3] = {1, 1, 1};
        fits_read_pix(f, TFLOAT, first, w * h * 3, nullptr, data.data(), nullptr, &status);
        return data;
    }
    //! A column of the table STARS.
    std::vector<double> column(int number)
    {
        char name[] = "STARS";
        fits_movnam_hdu(f, BINARY_TBL, name, 0, &status);
        long rows = 0;
        fits_get_num_rows(f, &rows, &status);
        std::vector<double> v(static_cast<std::size_t>(rows));
        fits_read_col(f, TDOUBLE, number, 1, 1, rows, nullptr, v.data(), nullptr, &status);
        return v;
    }
    std::string text(const char* key)
    {
        char v[FLEN_VALUE] = {};
        fits_read_key(f, TSTRING, key, v, nullptr, &status);
        return v;
    }
};

//! fitsverify's verdict on a file: its exit code and what it printed.
inline std::pair<int, QString> fitsverify(const std::string& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("fitsverify"), {QString::fromStdString(path)});
    if (!p.waitForFinished(60000))
        return {-1, QStringLiteral("fitsverify did not finish: ") + p.errorString()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}
