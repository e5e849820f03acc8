// The files ovix-render writes.
#include "PictureFiles.h"

#include "BmpCodec.h"

#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace output {

namespace {

//! The BMP file the window's save writes (imagefile::saveBmpFile with opaque alpha), streamed in
//! pieces of about 1 MiB so that no second copy of a large picture is held.
void writeBmp(AtomicFile& file, const TBitmap32& picture)
{
    const auto header = imagefile::bmp::writtenHeader(picture.Width(), picture.Height());
    file.write(reinterpret_cast<const char*>(header.data()), static_cast<qint64>(header.size()));
    const std::size_t rowBytes = std::size_t(picture.Width()) * 4u;
    if (rowBytes == 0 || picture.Height() == 0)
        return;
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, (std::size_t(1) << 20) / rowBytes);
    std::vector<std::uint8_t> chunk(rowsPerChunk * rowBytes);
    std::size_t filled = 0;
    for (int y = picture.Height() - 1; y >= 0; --y) {
        imagefile::bmp::storeRow(picture.ScanLine(y), picture.Width(), chunk.data() + filled, true);
        filled += rowBytes;
        if (filled == chunk.size() || y == 0) {
            file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(filled));
            filled = 0;
        }
    }
}

} // namespace

void writePicture(AtomicFile& file, TBitmap32& picture, PictureFormat format, const QByteArray& recipeJson,
                  const PictureOptions& options)
{
    if (format == PictureFormat::Bmp) {
        writeBmp(file, picture);
        return;
    }
    TColor32* p = picture.Bits();
    const std::size_t count = std::size_t(picture.Width()) * std::size_t(picture.Height());
    for (std::size_t i = 0; i < count; ++i)
        p[i] |= 0xFF000000u;
    const QImage image(reinterpret_cast<const uchar*>(picture.Bits()), picture.Width(), picture.Height(),
                       static_cast<qsizetype>(picture.Width()) * 4, QImage::Format_RGB32);
    QImageWriter writer(&file.device(), format == PictureFormat::Png    ? QByteArrayLiteral("png")
                                        : format == PictureFormat::Jpeg ? QByteArrayLiteral("jpeg")
                                                                        : QByteArrayLiteral("tiff"));
    if (format == PictureFormat::Png) {
        // Qt's PNG writer takes its zlib level from the quality, as (100 - quality) * 9 / 91 rounded
        // down: this quality gives exactly the level asked for.
        const int level = std::clamp(options.pngCompression, 0, 9);
        writer.setQuality(100 - (level * 91 + 8) / 9);
        writer.setText(kRecipeTextKey, QString::fromUtf8(recipeJson));
    } else if (format == PictureFormat::Jpeg) {
        writer.setQuality(options.jpegQuality);
    }
    if (!writer.write(image)) {
        const QString why = writer.error() == QImageWriter::UnsupportedFormatError
                                ? QStringLiteral("This machine's Qt cannot write the format (for TIFF, install "
                                                 "qt6-image-formats-plugins)")
                                : writer.errorString();
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2").arg(file.path(), why).toStdString());
    }
}

} // namespace output
