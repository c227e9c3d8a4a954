/*
 * Builds paths under icons/ and decodes the files there into Qt images.
 */
#include "shell/ui/Pictures.h"

#include "platform/jpeg/Jpeg.h"
#include "platform/process/ProgramDir.h"

namespace kivo {

QImage LoadIconJpeg(const std::string& name) {
    RGB_IMAGE img;
    if (!DecodeJpegFile(ProgramFile("icons/" + name), img, nullptr) || img.width <= 0 || img.height <= 0)
        return QImage();
    // The stride is passed because the rows are packed: 601 pixels take 1803 bytes, where Qt would
    // otherwise assume 1804.
    QImage q(img.rgb.data(), img.width, img.height, img.width * 3, QImage::Format_RGB888);
    return q.copy();  // own the pixels
}

QPixmap LoadIconPicture(const std::string& name) {
    return QPixmap(QString::fromStdString(ProgramFile("icons/" + name)));
}

}  // namespace kivo
