// Pictures that ship in the icons folder, decoded for the windows.
#pragma once

#include <QImage>
#include <QPixmap>
#include <string>

namespace kivo {

// A JPEG of the icons folder beside the program (decoded with libjpeg);
// a null image when the file is missing or damaged.
QImage LoadIconJpeg(const std::string& name);
// A picture of the icons folder in any format Qt reads (BMP, PNG).
QPixmap LoadIconPicture(const std::string& name);

}  // namespace kivo
