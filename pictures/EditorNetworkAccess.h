// The editor view's network access, and the gate every picture the view
// shows passes: the web engine decodes no picture's own bytes. A load whose
// bytes are a picture (by their first bytes, whatever the address says) is
// answered with a copy the program made (PictureCopy: its first frame, at
// most the widest screen wide, as a PNG or JPEG) or, when none can be made,
// with an empty box of its size and name. The routes it sees:
// - a file: the project's pictures, the canvas's scaled copies (made by
//   PhotoCopies, answered as they are, a load of one still being made
//   waiting for it), any other picture file an address names;
// - "loomstead-inline:" addresses: the canvas shows a data: address (in an
//   src, a style's url(), a style block) under this scheme, since the
//   engine decodes data: addresses itself, never asking here; the canvas's
//   policy refuses data: pictures, so one left out shows nothing;
// - the network: http, https and ftp, downloaded up to a bound first (a
//   longer download, or one whose length says so, stops there and is boxed;
//   Qt reads no further ahead of it than a little). The bound counts bytes
//   as the engine would get them: no coding is asked for, and a body a
//   server codes anyway (gzip, deflate) is inflated here a piece at a
//   time; one of another coding is refused. All downloads of the view
//   together hold no more than a budget (DownloadBudget) until each is
//   answered: one past it waits for room, its server's sending held back.
//   A download that stalls (its server sends too little for too long while
//   it is free to take: Stall) is ended, a picture boxed saying so (one
//   whose server never answered too, when the engine asked for no other
//   kind), so that slow servers hold neither the budget nor their
//   connections for ever.
// The editor's own files (beside its layout folder) and whatever is no
// picture pass as they are.
//
// Threads: GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

#include "HeldPictureReply.h"

class DownloadBudget;
class PhotoCopies;

class EditorNetworkAccess : public QNetworkAccessManager {
  Q_OBJECT

 public:
  EditorNetworkAccess(PhotoCopies* copies, QObject* parent);
  ~EditorNetworkAccess() override;

  // The scheme the canvas shows a data: address under.
  static const char kInlineScheme[];

  // When a download has stalled: fewer than bytes came from its server in
  // ms, counted only while it is free to take (not while it waits for the
  // budget's room); while another waits for room, too few for it to end
  // within a few minutes at that pace; before its headers, while nothing
  // came from its server (host and port) for any of the view's
  // downloads, as Qt holds some of a server's requests back until others
  // end.
  struct Stall {
    qint64 bytes;
    int ms;
  };
  static constexpr Stall kStall{16 * 1024, 15000};
  void setStall(const Stall& stall) { m_stall = stall; }

  // What the gate answered pictures with so far.
  struct Answers {
    int copies = 0;  // the program's copies (made here, or PhotoCopies' scaled ones)
    int boxes = 0;   // empty boxes, for pictures no copy could be made of
    // The addresses of each, in order (an inline one's first 64 characters).
    QStringList copied, boxed;
  };
  const Answers& answers() const { return m_answers; }

  // Whether the view has asked for anything from outside the editor's
  // folder (a file elsewhere on the disk, the network) or from its
  // wireframe theme's folder since the last forgetOutsideLoads(). Such a
  // file may have changed by the time a new document names it again, where
  // the editor's own files and the pictures named by their bytes never
  // change.
  bool loadedOutside() const { return m_loadedOutside; }

  // What the view's downloads hold of their budget now.
  qint64 held() const;
  void forgetOutsideLoads() { m_loadedOutside = false; }

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

 private:
  QNetworkReply* fromFile(Operation op, const QNetworkRequest& request, QIODevice* outgoingData);
  QNetworkReply* fromNetwork(Operation op, const QNetworkRequest& request, QIODevice* outgoingData);
  // One download of fromNetwork's, and its steps: its headers come, it
  // takes what has come (when the budget has room), it ends answered,
  // boxed (past what a picture may be), or spoiled (a coding not asked for
  // or broken).
  struct Download;
  void onHeaders(const std::shared_ptr<Download>& download);
  void takeFrom(const std::shared_ptr<Download>& download);
  void answerDownload(const std::shared_ptr<Download>& download);
  void boxDownload(const std::shared_ptr<Download>& download, const QString& why = QString());
  void spoilDownload(const std::shared_ptr<Download>& download, const QString& why,
                     QNetworkReply::NetworkError error = QNetworkReply::ProtocolFailure);
  // The downloads' watch for stalls: each is judged once a window of
  // m_stall.ms has passed since its last (its start, its headers, the end
  // of a wait for room, the last judgement).
  void watch(const std::shared_ptr<Download>& download);
  void newWindow(Download& download);
  void judgeDownloads();
  bool hasStalled(const Download& download) const;
  bool someoneWaits() const;
  // A reply the copy of bytes (or of the file at path) answers; noted,
  // when not empty, stands for the request's address in the answers.
  HeldPictureReply* copyReply(const QNetworkRequest& request, const QString& path, const QByteArray& bytes,
                              const QString& name, const QString& noted = QString(), bool dataAddress = false);
  // noted: the address the answers note; with dataAddress, bytes are a
  // data: address's text (PhotoCopies::copyForEngine); answered, when
  // given, is called once the copy or box has come.
  void answerWithCopy(QPointer<HeldPictureReply> held, const QString& path, const QByteArray& bytes,
                      const QString& name, const QString& noted, bool dataAddress = false,
                      std::function<void()> answered = nullptr);
  void count(bool copy, const QString& noted);
  HeldPictureReply* boxReply(const QNetworkRequest& request, const QSize& size, const QString& name);
  // Notes a load from outside the editor's folder or from the theme's.
  void noteWhence(const QUrl& url);

  QPointer<PhotoCopies> m_copies;
  // What the view's downloads hold together; theirs hold it weakly, as
  // they may outlive this (a copy's answer still to come).
  std::shared_ptr<DownloadBudget> m_budget;
  Stall m_stall = kStall;
  QElapsedTimer m_clock;
  QTimer m_watch;
  std::vector<std::weak_ptr<Download>> m_watched;
  Answers m_answers;
  bool m_loadedOutside = false;
};
