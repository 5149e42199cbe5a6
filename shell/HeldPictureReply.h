// The engine's load of a picture copy that is still being made: it waits,
// without holding the interface's thread, and then answers the copy's bytes,
// or fails like a missing file when no copy could be made (the canvas then
// shows the picture's own file).
//
// Threads: GUI thread only.
#pragma once

#include <QByteArray>
#include <QNetworkReply>

class HeldPictureReply : public QNetworkReply {
  Q_OBJECT

 public:
  HeldPictureReply(const QNetworkRequest& request, QObject* parent);

  // Ends the load: the bytes as the answer, or a failure when there are none.
  void finishWith(const QByteArray& bytes);

  void abort() override;
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;

 private:
  QByteArray m_bytes;
  qint64 m_read = 0;
  bool m_done = false;
};
