// The editor view's network access: as the default, except that a load of
// a picture copy still being made waits for it (HeldPictureReply) instead
// of finding no file.
//
// Threads: GUI thread only.
#pragma once

#include <QNetworkAccessManager>
#include <QPointer>

class PhotoCopies;

class EditorNetworkAccess : public QNetworkAccessManager {
  Q_OBJECT

 public:
  EditorNetworkAccess(PhotoCopies* copies, QObject* parent);

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

 private:
  QPointer<PhotoCopies> m_copies;
};
