/*
 * Routes the editor view's requests. A GET for a local file that m_copies reports as still being
 * made gets a held reply. Every other request goes the default way.
 */
#include "EditorNetworkAccess.h"

#include "HeldPictureReply.h"
#include "PhotoCopies.h"

#include <QNetworkRequest>
#include <QPointer>

EditorNetworkAccess::EditorNetworkAccess(PhotoCopies* copies, QObject* parent)
    : QNetworkAccessManager(parent), m_copies(copies) {}

QNetworkReply* EditorNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                  QIODevice* outgoingData) {
  if (op == GetOperation && m_copies && request.url().isLocalFile() &&
      m_copies->isBeingMade(request.url().toLocalFile())) {
    auto* reply = new HeldPictureReply(request, this);
    // The reply may be deleted before the copy is made. The guard then makes the late callback do
    // nothing.
    QPointer<HeldPictureReply> held(reply);
    m_copies->whenMade(request.url().toLocalFile(), [held](const QByteArray& bytes) {
      if (held) held->finishWith(bytes);
    });
    return reply;
  }
  return QNetworkAccessManager::createRequest(op, request, outgoingData);
}
