// Copies of the open project's photos scaled to the width the canvas draws
// them at, in device pixels, so that the web engine never decodes a camera
// photo's full 12 megapixels on the interface's thread to show it a few
// hundred pixels wide, and draws the copy without scaling it where the
// page's layout gives it whole pixels: the engine keeps a scaled picture
// only for one drawn at half its width or less and scales any other again
// at every paint (which made a frame of a scroll cost several times a bare
// view's). Only the canvas shows them: the page, the save,
// the export and publish keep the picture's own address and bytes.
//
// A copy lies in the folder "scaled" beside the project's "images" folder
// (the editor's layout folder in the working folder, emptied at each
// start), named "<SHA-256 of the original's bytes>-<width>w.<jpg|png>", or
// "-<width>x<height>" for a box whose height the page sets apart from the
// photo's shape (the engine stretches the picture over its box).
// A photo has at most kMostCopies copies, whatever widths a page asks for:
// the first as wide as the photo is first drawn, a wider one later rounded
// up to a step of kStep device pixels, and the last as wide as the bound,
// so that every later width has a copy at least as wide. A width that a
// copy it has covers is served by the narrowest such copy, which the
// engine scales down (once and kept when drawn at half its width or less).
// Each is made once, on a worker thread, by a picture helper's decode at
// the copy's size (PictureDecoder; the JPEG reader scales inside the DCT),
// and written as the other files of the folders the program fills are
// (ScratchFile.h): a link planted at
// "scaled" or at a copy's name is replaced, never written through. The
// pictures of "images" were checked against their names when taken in, so
// a copy is made from the bytes the file holds without hashing them again.
// Pictures the canvas can draw whole or nearly (less than one and a half
// times the copy's width) are shown from their own address, and files that
// are no readable picture are refused: the engine's load of either passes
// the views' gate (EditorNetworkAccess), which answers it with a copy of
// the bound's width at most (copyForEngine) or with an empty box. A GIF's
// copy is of its first frame.
//
// An SVG the gate answered (a file an address names, a download, an
// inline address) is drawn at the view's scale of its own size; shown
// larger (an icon of a view box 24 wide shown 96 wide, a logo stretched
// over a column), its drawing would be stretched and soft. The canvas
// tells the size it shows one at (14107 with the address it loaded it
// from), and the picture is drawn again at that size, as the photos'
// copies are: at most kMostCopies drawings a picture, by the same steps,
// within the bound, each made once into "scaled" as
// "<SHA-256 of the SVG's bytes>-<width>w.svg" (the picture's own sizing
// around the drawing, so that the layout stays as it was). The gate's
// SVGs' bytes are kept for that, kMostKeptSvgBytes at most (the oldest
// let go first).
//
// Threads: made, used and destroyed on the GUI thread. The copies are made
// on the object's own pool; a job touches only its own data and hands its
// result back to the GUI thread by a queued call. The destructor stops the
// picture helpers' work (PictureDecoder::stop) and waits for the jobs that
// have started, which then return at once.
#pragma once

#include "PictureCopy.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QSize>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class PhotoCopies : public QObject {
  Q_OBJECT

 public:
  // layoutFolder: the folder whose "images" folder holds the pictures;
  // width: the widest a picture can be drawn, in device pixels.
  PhotoCopies(const QString& layoutFolder, int width, QObject* parent = nullptr);

  // Device pixels per CSS pixel of the canvas (the view's zoom times the
  // screen's pixel ratio), asked at each 14107; 1 when not set.
  void setScale(std::function<double()> scale) { m_scale = std::move(scale); }
  ~PhotoCopies() override;
  // Starts the picture helpers kept at rest, on the pool, below the
  // interface's priority (PictureDecoder::warmUp): asked once the editor is
  // ready, so that they never take its start's CPU; a picture needed sooner
  // starts its own.
  void warmUp();

  // The most copies one photo gets, and the step a wider copy after its
  // first is rounded up to, in device pixels.
  static constexpr int kMostCopies = 4;
  static constexpr int kStep = 256;
  // The most bytes of the gate's SVGs kept for their drawings.
  static constexpr qint64 kMostKeptSvgBytes = 32ll * 1024 * 1024;

  // The address the canvas shows the picture of a page address
  // ("images/<name>") from, relative to the layout folder, when drawn
  // drawnWidth device pixels wide (0: as wide as the bound): its copy's,
  // whose making starts now unless it is made or on its way; "" to show the
  // picture's own file.
  // With drawnHeight (device pixels), the height of a box the page sets
  // apart from the picture's shape: the copy is made at the box's size
  // ("scaled/<hash>-<width>x<height>.<ext>"), at most kMostCopies such a
  // picture, and never taller than the picture.
  QString addressFor(const QString& src, int drawnWidth = 0, int drawnHeight = 0);
  // The same for the page's 14107: {"src": page address, "width": its drawn
  // width in CSS pixels, "left": its left edge's distance from the page's,
  // in CSS pixels (optional), "height" and "top" the same down (optional:
  // a box whose height the page sets)} answered {"src": the copy's address}
  // or {}.
  // For an SVG the gate drew, "src" is the address the canvas loaded it
  // from, with "height" and "top" beside "width" and "left": answered with
  // the address of its drawing at that size when the drawing it has is
  // smaller, else {}.
  // A background picture (any address but a page address) is told with
  // "fit": "cover" or "contain" (drawn to cover, or to fit, a box of
  // "width" x "height"), or "height" (drawn "height" high, as wide as its
  // own shape makes it); answered {}. {"told": true}: the canvas has told
  // the widths of every picture it shows that the gate has loaded so far
  // (setTellWait).
  std::string answer(const std::string& params);
  // When above 0: a picture the gate asks for (copyForEngine, with
  // shownAt) whose width the canvas has not told yet waits until the
  // canvas has told what it shows ({"told": true}), or ms at most, before
  // its copy is made: a background is loaded as soon as its element is
  // styled, before the canvas can measure its box. 0: made at once.
  void setTellWait(int ms) { m_tellWaitMs = ms; }
  static constexpr int kTellWaitMs = 5000;
  // The address of the drawing of the SVG the gate answered a load of
  // shownFrom with, for a box of shown device pixels; "" when it has none
  // (no such SVG, or its drawing is as large). Told before the gate's load
  // of shownFrom, its width is the widest the gate's copy of the picture
  // needs to be (copyForEngine).
  // cssWidth: the box's width in CSS pixels, when known.
  QString drawingFor(const QString& shownFrom, QSize shown, double cssWidth = 0);

  // For a file path the engine asks for: when it is a copy still being
  // made, done gets the answer once it is settled, on the GUI thread: the
  // copy's bytes and made true, or (made false) what shows a picture no copy
  // could be made of: a box of its size, or empty bytes for an SVG's
  // drawing. The answer is true. False for any other path, which is read
  // as a file.
  using Made = std::function<void(const QByteArray& bytes, bool made)>;
  bool whenMade(const QString& path, Made done);
  bool isBeingMade(const QString& path) const;

  // Whether the file at path is a picture of "images" that no copy could
  // be made of (size gets its own size, invalid when unknown).
  bool isRefused(const QString& path, QSize* size = nullptr) const;
  // For the views' gate: the engine's answer for a picture it asked for by
  // an address that is no copy of this object's, made on the pool from
  // bytes or, when path is given, from the file there: its copy at most the
  // bound wide, or a box named name. done gets it on the GUI thread. With
  // dataAddress, bytes are a data: address (what follows "data:"), whose
  // picture is taken out of it on the pool too: a page's inline photos cost
  // the interface's thread no decoding of their text.
  // shownAt: the address the engine loaded the picture from; an SVG's
  // bytes are kept under it for its drawings at other sizes (drawingFor),
  // and a picture the canvas told the width it draws at before (drawingFor)
  // gets its copy at that width (PictureCopy::ForEngine's drawnWidth).
  void copyForEngine(const QString& path, const QByteArray& bytes, const QString& name,
                     std::function<void(const PictureCopy::Result&)> done, bool dataAddress = false,
                     const QUrl& shownAt = QUrl());
  QString layoutFolder() const { return m_layout; }

  // The pictures the project keeps in its file rather than in "images" (its
  // open left them there): holds tells, on the GUI thread, whether it keeps
  // one of a name; read fills the room of their size that room gives with
  // its bytes, checked against its name, on the pool; head answers its
  // first bytes, at most most of them (its header, read on the GUI thread
  // as one of "images" is). Such a picture gets its copies at the width the
  // canvas draws it (addressFor), and a load of its own address gets its
  // copy as one of "images" does (copyForEngine).
  struct Kept {
    std::function<bool(const std::string& name)> holds;
    std::function<bool(const std::string& name, const std::function<char*(size_t size)>& room)> read;
    std::function<std::string(const std::string& name, size_t most)> head;
  };
  void setKept(Kept kept) { m_kept = std::move(kept); }
  // Whether path is a picture of "images" missing there that the project
  // keeps in its file.
  bool isKept(const QString& path) const;

  QString folder() const { return m_folder; }
  int width() const { return m_width; }
  // Copies made by this object so far, and those being made now.
  int madeCount() const { return m_madeCount; }
  int makingCount() const { return m_jobs.size(); }

  // The widest screen's width in device pixels: no canvas on this display
  // draws a picture wider.
  static int WidestScreen();

 private:
  // What is known of one picture of "images".
  struct Photo {
    QSize size;               // its own size; invalid until its header is read
    bool opaque = true;       // its copies are JPEGs, else PNGs
    bool ownFile = false;     // it gets no copy: shown from its own address
    bool refused = false;     // no copy can be made: the engine gets a box
    std::vector<int> widths;  // its copies' widths (made or being made), ascending
    std::vector<QSize> boxes;  // its copies of a box's size apart from its shape
    int shownWidth = 0;       // an SVG's: the width of the gate's drawing, device pixels
  };
  struct Job {
    QString name;  // the picture's name in "images", or an SVG's hash (drawing)
    bool drawing = false;  // an SVG's drawing: not made, the waiting get nothing
    std::vector<Made> waiting;
  };
  // The width of the copy that shows a photo drawn asked device pixels wide.
  int widthFor(const Photo& photo, int asked) const;
  // Makes the copy at path (copyOf, on the pool) for job, written there.
  void make(const QString& path, Job job, std::function<QByteArray()> copyOf);
  void finish(const QString& path, const QByteArray& bytes);
  // The name of the picture of "images" at path; empty for any other file.
  QString imageNameAt(const QString& path) const;

  QString m_layout;
  QString m_folder;
  int m_width;
  int m_madeCount = 0;
  std::function<double()> m_scale;
  Kept m_kept;
  QHash<QString, Photo> m_photos;      // picture's name -> what is known of it
  // The gate's SVGs: by the hash of their bytes, what is known of each
  // (its own size, its drawings) and its bytes; by their address's hash,
  // the hash of their bytes.
  QHash<QString, Photo> m_svgs;
  QHash<QString, QByteArray> m_svgBytes;
  QHash<QByteArray, QString> m_svgAt;
  // How the canvas draws the picture of one address, in device pixels:
  // the widest it is drawn, the highest (as wide as its shape makes it),
  // and the widest and highest of the boxes it is fitted inside. The copy
  // is as wide as the widest of these asks.
  struct Drawn {
    int width = 0;
    int height = 0;
    int fitWidth = 0;
    int fitHeight = 0;
    bool isEmpty() const { return width <= 0 && height <= 0 && fitWidth <= 0; }
    // The width the picture of own size is drawn at, at most bound; 0 when
    // nothing was told.
    int widthFor(QSize own, int bound) const;
  };
  // By the hash of an address the gate has not answered yet: how the
  // canvas told it will draw its picture (drawingFor, answer).
  QHash<QByteArray, Drawn> m_drawnAt;
  // The gate's copies waiting for the canvas to tell their widths, by job:
  // each is started by launch.
  int m_tellWaitMs = 0;
  QHash<int, std::function<void()>> m_untold;
  void launchUntold(int id);
  QQueue<QString> m_keptOrder;  // the hashes of m_svgBytes, oldest first
  qint64 m_keptSvgBytes = 0;
  // Keeps the gate's SVG of bytes (hash: their SHA-256, hex) loaded from
  // shownAt, of own size, its own width drawn drawing device pixels wide.
  void keepSvg(const QUrl& shownAt, const QString& hash, const QByteArray& bytes, QSize own, int drawing);
  QHash<QString, Job> m_jobs;           // copy's path -> those waiting for it
  QHash<int, std::function<void(const PictureCopy::Result&)>> m_answers;  // the gate's, by job
  int m_lastAnswer = 0;
  QThreadPool m_pool;
};
