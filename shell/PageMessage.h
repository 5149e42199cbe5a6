// A message to the editor page and the page's reply, as they cross the
// bridge: in parts of at most a megabyte each. A project of some hundred
// pages makes a model text of tens of megabytes; one such text in one piece
// is memory the C library maps afresh for each message and gives back after
// it, so every save paid the page faults of the whole text again. A part at
// a time, the same memory serves every message.
//
// For a message of more than one part, the page's receiver call
// (receiverCall: editor/src/bridge/parts.js, built in as a resource) reads
// it through nativeApp.takePageMessage_, one part per call, and hands a long
// text reply back through nativeApp.takeReplyPart_, its last part as the
// call's value.
//
// Such a message is nearly all its "params" text (a model, an export
// request), which the envelope holds escaped as a JSON string. That text is
// handed over apart, as it is: first the envelope without "params", then
// the text's parts, and the page's receiver gets it as its second argument.
// Unescaped by the engine's JSON reader, a text of 16 MB grew one buffer by
// copying it again and again into fresh memory.
//
// Threads: GUI thread only (the parts go through the page's script engine).
#pragma once

#include <QString>
#include <QVariant>

#include <string>

class PageMessage {
 public:
  // The longest part of a message, in bytes; parts.js is handed it and cuts
  // a reply at as many UTF-16 units.
  static constexpr int kPartLength = 1 << 20;

  // Holds text (UTF-8) for the page's next receiver call; text must live
  // until takeReply.
  void hold(const std::string& text);
  // Whether the held message's "params" text goes apart from its envelope.
  bool paramsApart() const { return m_headPending || m_escaped || m_message == &m_params; }
  // The script that hands the held message to the page's receiver and
  // evaluates to its reply (or the reply's last part).
  const QString& receiverCall() const;
  // The held message's next part, cut between two characters; empty once
  // all of it was read, and the message is then forgotten. With its params
  // apart: the envelope without them first, then the params text's parts.
  QString takePart();
  // One part of a text reply of replyLength UTF-16 units.
  void addReplyPart(const QString& part, int replyLength);
  // The receiver's reply as UTF-8: the parts handed back and the call's
  // value; a number or a truth value as text; nothing for no value, a
  // script object or array. Forgets the message and the parts.
  std::string takeReply(const QVariant& value);

 private:
  const std::string* m_message = nullptr;
  size_t m_read = 0;
  std::string m_reply;
  // A long message's envelope without "params" (read first) and its params
  // text, when they go apart: the rest of the text as the envelope holds it
  // (m_escaped up to m_escapedEnd), decoded a part at a time into m_part,
  // or, for escapes read by the JSON library, decoded whole into m_params.
  std::string m_head;
  bool m_headPending = false;
  const char* m_escaped = nullptr;
  const char* m_escapedEnd = nullptr;
  std::string m_part;
  std::string m_params;
};
