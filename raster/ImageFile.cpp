#include "ImageFile.h"

#include <stdexcept>

namespace imagefile {

void decodeImage(std::span<const std::uint8_t>, TBitmap32&)
{
    throw std::runtime_error("Unknown image format");
}

void loadImageFile(const std::string&, TBitmap32&)
{
    throw std::runtime_error("Unknown image format");
}

std::string encodeBmp32(const TBitmap32&)
{
    return {};
}

void saveBmpFile(const std::string&, const TBitmap32&)
{
}

} // namespace imagefile
