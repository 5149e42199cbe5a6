// An engine load the views' gate answers once it has the answer: a picture
// copy still being made, a copy or box of a picture made on a worker, or a
// download held until it is whole and known to be no picture. It waits
// without holding the interface's thread, then answers its bytes (a failure
// like a missing file when there are none).
//
// Threads: GUI thread only.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>

class HeldPictureReply : public QNetworkReply {
  Q_OBJECT

 public:
  HeldPictureReply(const QNetworkRequest& request, QObject* parent);
  ~HeldPictureReply() override;

  // Ends the load: the bytes as the answer, of type contentType (by their
  // first bytes when empty), or a failure when there are none or error is
  // given.
  void finishWith(const QByteArray& bytes, const QByteArray& contentType = QByteArray(),
                  NetworkError error = NoError, const QString& errorText = QString());
  // The download this load waits for: ended with it, deleted after it.
  void holdSource(QNetworkReply* source);
  // The status, headers and redirection of a download, as this load's own
  // (but its coding: this load's bytes are never coded).
  void takeHeadersOf(const QNetworkReply* source);

  void abort() override;
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;

 private:
  QByteArray m_bytes;
  qint64 m_read = 0;
  bool m_done = false;
  QPointer<QNetworkReply> m_source;
};
