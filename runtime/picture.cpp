// Loading pictures by content and writing them as 24-bit bitmaps.
#include "runtime/picture.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#include "runtime/detail.h"

namespace rt {

Picture::Picture() = default;
bool Picture::IsEmpty() const { return !data_ || data_->image.isNull(); }
int Picture::PixelWidth() const { return IsEmpty() ? 0 : data_->image.width(); }
int Picture::PixelHeight() const { return IsEmpty() ? 0 : data_->image.height(); }
double Picture::Width() const {
  return IsEmpty() ? 0 : data_->image.deviceIndependentSize().width() * HimetricPerPixel;
}
double Picture::Height() const {
  return IsEmpty() ? 0 : data_->image.deviceIndependentSize().height() * HimetricPerPixel;
}

Picture detail::PictureAccess::Make(QImage image) {
  Picture p;
  if (!image.isNull()) p.data_ = std::make_shared<const PictureData>(PictureData{std::move(image)});
  return p;
}

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path file(path);
  if (path.empty() || !std::filesystem::exists(file, ec))
    throw Error(errFileNotFound, "File not found");
  // A directory, a FIFO or a device would fail or block: only regular files are pictures.
  if (!std::filesystem::is_regular_file(file, ec))
    throw Error(errPathFileAccess, "Path/File access error");
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);
  // Upright as every viewer shows a photo, whatever way the camera was held.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) throw Error(errInvalidPicture, "Invalid picture");
  // The file's own resolution is ignored: a picture's size is its pixels at 96 per inch.
  image.setDevicePixelRatio(1.0);
  return detail::PictureAccess::Make(std::move(image));
}

void SavePicture(const Picture& picture, const std::string& path) {
  const QImage* image = detail::PictureAccess::Image(picture);
  if (!image) throw Error(errInvalidPicture, "Invalid picture");
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) throw Error(errPathFileAccess, "Path/File access error");
  QImageWriter writer(&file, "bmp");
  if (!writer.write(image->convertToFormat(QImage::Format_RGB888)) || !file.commit())
    throw Error(errPathFileAccess, "Path/File access error");
}

}  // namespace rt
