/*
 * A reply that opens at once and then waits until finishWith or abort settles it, whichever comes
 * first; the other is then ignored. Each sets the error or headers and the finished flag at once,
 * then posts the signals to the event loop. readData hands out the held bytes from a read offset,
 * and bytesAvailable counts what is left of them plus the base device's own.
 */
#include "HeldPictureReply.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

HeldPictureReply::HeldPictureReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
  setRequest(request);
  setUrl(request.url());
  setOperation(QNetworkAccessManager::GetOperation);
  // Unbuffered sends each read straight to readData, with no QIODevice buffer in between.
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void HeldPictureReply::finishWith(const QByteArray& bytes) {
  if (m_done) return;
  m_done = true;
  m_bytes = bytes;
  // An empty answer is the failure case: ContentNotFoundError, and no length or type headers.
  if (bytes.isEmpty()) {
    setError(ContentNotFoundError, QStringLiteral("No scaled copy of this picture"));
  } else {
    setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    // Only bytes that start with the PNG signature are labelled PNG; any other bytes are labelled
    // JPEG.
    setHeader(QNetworkRequest::ContentTypeHeader,
              bytes.startsWith("\x89PNG") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"));
  }
  setFinished(true);
  // As any reply: its signals from the event loop, never inside the caller.
  QTimer::singleShot(0, this, [this, failed = bytes.isEmpty()]() {
    emit metaDataChanged();
    if (failed) {
      emit errorOccurred(error());
    } else {
      // All bytes are there at once, so progress reports the full size as both received and total.
      emit downloadProgress(m_bytes.size(), m_bytes.size());
      emit readyRead();
    }
    emit finished();
  });
}

void HeldPictureReply::abort() {
  if (m_done) return;
  m_done = true;
  setError(OperationCanceledError, QStringLiteral("Canceled"));
  setFinished(true);
  QTimer::singleShot(0, this, [this]() {
    emit errorOccurred(error());
    emit finished();
  });
}

qint64 HeldPictureReply::bytesAvailable() const { return (m_bytes.size() - m_read) + QNetworkReply::bytesAvailable(); }

qint64 HeldPictureReply::readData(char* data, qint64 maxSize) {
  const qint64 left = m_bytes.size() - m_read;
  // With every byte read, -1 marks the end once the reply is done; before that, 0 means nothing to
  // read yet.
  if (left <= 0) return m_done ? -1 : 0;
  const qint64 n = std::min(left, maxSize);
  std::memcpy(data, m_bytes.constData() + m_read, static_cast<size_t>(n));
  m_read += n;
  return n;
}
