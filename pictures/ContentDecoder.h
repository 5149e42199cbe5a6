// A download's content coding (gzip, deflate) undone a piece at a time, so
// that what it inflates to is counted and bounded as it comes: a server's
// few megabytes of gzip inflate to gigabytes. The gate asks for no coding
// ("Accept-Encoding: identity"); this is for the servers that code anyway.
//
// Threads: one thread at a time.
#pragma once

#include <QByteArray>

#include <memory>

class ContentDecoder {
 public:
  enum class Coding {
    None,     // as sent ("identity", or no Content-Encoding)
    Gzip,     // "gzip", "x-gzip"; several members follow each other
    Deflate,  // "deflate": zlib's wrapping, or raw deflate as some servers send it
    Unknown,  // any other, or more than one: not undone here
  };
  // The coding a Content-Encoding header names.
  static Coding FromHeader(const QByteArray& header);

  explicit ContentDecoder(Coding coding);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Whether it has inflated all it was given: it wants more.
  bool needsInput() const;
  // Coded bytes, after those given before.
  void feed(const QByteArray& coded);
  // Appends to out what the coded bytes given so far inflate to, at most
  // most bytes; false once they are broken.
  bool inflate(QByteArray* out, qint64 most);
  // Whether the coding's end has come; false too when nothing was given.
  bool isDone() const;
  // Whether any coded byte was given.
  bool isStarted() const;
  // The coded bytes its wrappers' headers took so far, of every member (a
  // gzip header's name, comment and extra field included): they inflate to
  // nothing, so a caller bounds them with what the body inflates to, or a
  // name without end would be read for as long as a server sends.
  qint64 headerBytes() const;

 private:
  struct State;
  std::unique_ptr<State> m;
};
