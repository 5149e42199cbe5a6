#include "PictureCopy.h"

#include "CopyWrapper.h"
#include "PictureDecoder.h"
#include "SvgRoot.h"
#include "core/ImageInfo.h"
#include "core/ProjectImages.h"
#include "core/SvgText.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

bool PictureCopy::IsPicture(const QByteArray& head, const QString& name, const QByteArray& contentType) {
  if (ImageInfo::StartsLikePicture(head.constData(), static_cast<size_t>(head.size()))) return true;
  // SVG: the engine draws it as a picture by its type, or its name.
  const QString lower = name.toLower();
  if (contentType.toLower().startsWith("image/") || lower.endsWith(QLatin1String(".svg")) ||
      lower.endsWith(QLatin1String(".svgz")))
    return true;
  // Or by its text, as the program reads an SVG's start everywhere.
  const SvgText::Start start = SvgText::Judge(head.constData(), static_cast<size_t>(head.size()), false);
  if (start == SvgText::Start::Svg || start == SvgText::Start::NoNamespace) return true;
  // Any other kind one of Qt's readers knows by its first bytes (kinds
  // with no signature of their own are left to the checks above, and an
  // SVG to the program's one reader of its start: Qt's SVG reader, where
  // installed, takes any XML text naming "<svg" for one). Asked last: it
  // asks each reader installed in turn.
  QBuffer buffer;
  buffer.setData(head);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray kind = QImageReader::imageFormat(&buffer);
  if (!kind.isEmpty() && kind != "tga" && kind != "wbmp" && kind != "svg" && kind != "svgz") return true;
  // A head that ends before the root's start tag does may be an SVG.
  return start == SvgText::Start::NeedsMore &&
         (head.contains('<') || head.contains(QByteArray("<\0", 2)) || head.contains(QByteArray("\0<", 2)));
}

QSize PictureCopy::Fit(QSize size, int bound) { return decodelimits::Fit(size, bound); }

PictureCopy::Result PictureCopy::ForEngine(const QByteArray& bytes, int bound, const QString& name, double scale,
                                           int drawnWidth, const std::string& sha256) {
  // The program's own header reader tells the size (none for an SVG, which
  // is drawn at the view's scale of its own).
  const QSize own = drawnWidth > 0 ? decodelimits::HeaderSize(bytes.constData(), static_cast<size_t>(bytes.size()))
                                   : QSize();
  if (own.isValid() && !own.isEmpty() && drawnWidth < Fit(own, bound).width()) {
    const QSize drawn(drawnWidth,
                      std::max(1, static_cast<int>(std::lround(double(own.height()) * drawnWidth / own.width()))));
    const PictureDecoder::Answer answer =
        PictureDecoder::Shared().decode(bytes, drawn, bound, decoderprotocol::kPng, scale, sha256);
    if (answer.bytes.isEmpty()) return Box(answer.own.isValid() ? answer.own : own, bound, name, answer.why);
    copywrapper::Sizing sizing;
    sizing.width = QByteArray::number(own.width());
    sizing.height = QByteArray::number(own.height());
    sizing.area = QRectF(0, 0, own.width(), own.height());
    Result result;
    result.bytes = copywrapper::Write(sizing, answer.bytes);
    result.contentType = QByteArrayLiteral("image/svg+xml");
    result.size = own;
    result.isCopy = result.drawnWidth = true;
    return result;
  }
  // An SVG shown narrower than its own size at scale is drawn at the width
  // it covers: a drawing at its own size would cost many times what shows.
  // Read only where it may be an SVG told a width.
  const SvgRoot root(drawnWidth > 0 && !own.isValid() ? bytes : QByteArray());
  QSize scaled;
  if (drawnWidth > 0 && root.isSvg() && !root.size().isEmpty() &&
      drawnWidth < SvgRoot::Pixels(root.size().width() * scale))
    scaled = decodelimits::Fit(
        QSize(drawnWidth, SvgRoot::Pixels(double(root.size().height()) * drawnWidth / root.size().width())), bound);
  const PictureDecoder::Answer answer = PictureDecoder::Shared().decode(
      bytes, scaled, bound, decoderprotocol::kForEngine, scaled.isValid() ? 1.0 : scale, sha256);
  if (answer.bytes.isEmpty()) return Box(answer.own, bound, name, answer.why);
  Result result;
  result.bytes = answer.bytes;
  result.contentType = answer.svg    ? QByteArrayLiteral("image/svg+xml")
                       : answer.jpeg ? QByteArrayLiteral("image/jpeg")
                                     : QByteArrayLiteral("image/png");
  result.size = answer.own;
  result.isCopy = true;
  // Its own width at the scale it was drawn at, as a box's drawing is asked
  // for (PhotoCopies::drawingFor).
  // (An SVG's own size is the program's reading of its root.)
  const QSize svgOwn = answer.svg ? answer.own : QSize();
  if (svgOwn.isValid() && !svgOwn.isEmpty())
    result.drawing = SvgRoot::Pixels(svgOwn.width() * (scaled.isValid() ? SvgRoot::CoveringScale(QSizeF(svgOwn), scaled)
                                                                         : std::max(1.0, scale)));
  return result;
}

QString PictureCopy::Refusal(const QByteArray& bytes, bool fromFile, QSize* size) {
  if (ImageInfo::StartsLikePicture(bytes.constData(), static_cast<size_t>(bytes.size()))) return QString();
  const SvgRoot root(bytes);
  if (!root.isSvg()) return QString();
  if (size) *size = root.size();
  if (!root.inSvgNamespace()) return QStringLiteral("not an SVG picture: no SVG namespace");
  if (fromFile && bytes.startsWith("\x1f\x8b")) return QStringLiteral("a compressed SVG (.svgz) is not shown from a file");
  return QString();
}

PictureCopy::Result PictureCopy::Box(QSize size, int bound, const QString& name, const QString& why) {
  const bool known = size.isValid() && !size.isEmpty();
  const QSize shown = known ? Fit(size, bound) : QSize(300, 150);
  const QString label = name.left(120);
  const QString note = !why.isEmpty() ? why.left(120)
                       : known       ? QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())
                                     : QString();
  // The name is read at whatever size the box is drawn: its text is a
  // share of the box (the engine scales the whole box), short of its height.
  const double font = std::max(1.0, std::min(std::max(shown.width(), shown.height()) / 28.0, shown.height() / 3.5));
  const QString svg =
      QStringLiteral(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
          "<rect x=\"0.5\" y=\"0.5\" width=\"%3\" height=\"%4\" fill=\"#f4f4f4\" stroke=\"#a0a0a0\"/>"
          "<text x=\"%5\" y=\"%6\" font-family=\"sans-serif\" font-size=\"%7\" fill=\"#555\">%8</text>"
          "<text x=\"%5\" y=\"%9\" font-family=\"sans-serif\" font-size=\"%10\" fill=\"#888\">%11</text></svg>")
          .arg(shown.width())
          .arg(shown.height())
          .arg(std::max(0, shown.width() - 1))
          .arg(std::max(0, shown.height() - 1))
          .arg(font * 0.6, 0, 'f', 1)
          .arg(font * 1.4, 0, 'f', 1)
          .arg(font, 0, 'f', 1)
          .arg(label.toHtmlEscaped())
          .arg(font * 2.7, 0, 'f', 1)
          .arg(font * 0.85, 0, 'f', 1)
          .arg(note.toHtmlEscaped());
  Result result;
  result.bytes = svg.toUtf8();
  result.contentType = QByteArrayLiteral("image/svg+xml");
  result.size = known ? size : QSize();
  return result;
}

QByteArray PictureCopy::DataAddressBytes(const QByteArray& address, QByteArray* type) {
  const int comma = address.indexOf(',');
  if (comma < 0) return QByteArray();
  const QByteArray meta = address.left(comma).trimmed();
  if (type) *type = meta.split(';').value(0).trimmed().toLower();
  const QByteArray payload = address.mid(comma + 1);
  // Base64 is four characters for three bytes; a percent escape three for one.
  if (static_cast<quint64>(payload.size()) > 3 * static_cast<quint64>(ProjectImages::kMaxBytes)) return QByteArray();
  const QByteArray bytes = QByteArray::fromPercentEncoding(payload);
  const QByteArray decoded = meta.toLower().endsWith(";base64") ? QByteArray::fromBase64(bytes) : bytes;
  if (static_cast<quint64>(decoded.size()) > ProjectImages::kMaxBytes) return QByteArray();
  return decoded;
}
