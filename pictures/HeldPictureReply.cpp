#include "HeldPictureReply.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

HeldPictureReply::HeldPictureReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
  setRequest(request);
  setUrl(request.url());
  setOperation(QNetworkAccessManager::GetOperation);
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

HeldPictureReply::~HeldPictureReply() {
  // The download stays the network access's child (which deletes its
  // replies and theirs alike when it goes), deleted once this load is;
  // it ends with the load, so that a server still sending is let go.
  if (m_source) {
    m_source->disconnect(this);
    m_source->abort();
    m_source->deleteLater();
  }
}

void HeldPictureReply::holdSource(QNetworkReply* source) { m_source = source; }

void HeldPictureReply::takeHeadersOf(const QNetworkReply* source) {
  // The bytes this load answers are never coded: the gate undid any coding.
  for (const QNetworkReply::RawHeaderPair& header : source->rawHeaderPairs())
    if (header.first.compare("Content-Encoding", Qt::CaseInsensitive) != 0) setRawHeader(header.first, header.second);
  for (const QNetworkRequest::Attribute attribute :
       {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
        QNetworkRequest::RedirectionTargetAttribute})
    setAttribute(attribute, source->attribute(attribute));
}

void HeldPictureReply::finishWith(const QByteArray& bytes, const QByteArray& contentType, NetworkError error,
                                  const QString& errorText) {
  if (m_done) return;
  m_done = true;
  m_bytes = bytes;
  const bool failed = bytes.isEmpty() || error != NoError;
  if (error != NoError) {
    setError(error, errorText);
  } else if (bytes.isEmpty()) {
    setError(ContentNotFoundError, QStringLiteral("No copy of this picture"));
  }
  if (!bytes.isEmpty()) {
    setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    QByteArray type = contentType;
    if (type.isEmpty())
      type = bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png")
             : bytes.startsWith("<svg")  ? QByteArrayLiteral("image/svg+xml")
                                         : QByteArrayLiteral("image/jpeg");
    setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(type));
  }
  setFinished(true);
  // As any reply: its signals from the event loop, never inside the caller.
  QTimer::singleShot(0, this, [this, failed]() {
    emit metaDataChanged();
    if (failed) emit errorOccurred(QNetworkReply::error());
    if (!m_bytes.isEmpty()) {
      emit downloadProgress(m_bytes.size(), m_bytes.size());
      emit readyRead();
    }
    emit finished();
  });
}

void HeldPictureReply::abort() {
  if (m_done) return;
  m_done = true;
  if (m_source) {
    // Its download's buffers go now, not when the engine lets this go.
    m_source->disconnect(this);
    m_source->abort();
    m_source->deleteLater();
  }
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
  if (left <= 0) return m_done ? -1 : 0;
  const qint64 n = std::min(left, maxSize);
  std::memcpy(data, m_bytes.constData() + m_read, static_cast<size_t>(n));
  m_read += n;
  return n;
}
