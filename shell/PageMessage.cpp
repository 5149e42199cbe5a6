#include "PageMessage.h"

#include "text/JsonQuickReader.h"
#include "text/JsonText.h"
#include "text/Utf8Cut.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>

// The page's side of a message of several parts, from the editor's sources
// (editor/src/bridge/parts.js), called with the longest part (the page cuts
// a reply where the program cuts a message) and whether the params come
// apart. Outside any namespace: Q_INIT_RESOURCE names the resource's global
// function.
static QString LoadPartsScript() {
  Q_INIT_RESOURCE(bridge);
  QFile file(QStringLiteral(":/bridge/parts.js"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

namespace {

// The bytes of one part as text. QString::fromUtf8 takes a U+FEFF that
// begins its bytes for a byte-order mark and drops it, and a part may begin
// with one of the text's own.
QString DecodePart(const char* data, int size) {
  static QTextCodec* const utf8 = QTextCodec::codecForMib(106);
  QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
  QString part = utf8->toUnicode(data, size, &state);
  // The bytes of a character cut off at the end (no UTF-8 text has them)
  // read as fromUtf8 reads them.
  if (state.remainingChars > 0) part += QString(state.remainingChars, QChar::ReplacementCharacter);
  return part;
}

}  // namespace

const QString& PageMessage::receiverCall() const {
  // A message of one part is read in one call and its reply taken whole,
  // by a short script: evaluated for every message, the long one cost its
  // parse each time, more than the call itself. parts.js is a function of
  // the longest part and whether the params come apart.
  static const QString whole = QStringLiteral("messageReceiver(nativeApp.takePageMessage_())");
  static const QString parts = LoadPartsScript().trimmed();
  static const QString partsApart = parts + QStringLiteral("(%1, true)").arg(kPartLength);
  static const QString partsTogether = parts + QStringLiteral("(%1, false)").arg(kPartLength);
  if (paramsApart()) return partsApart;
  return m_message && m_message->size() > static_cast<size_t>(kPartLength) ? partsTogether : whole;
}

void PageMessage::hold(const std::string& text) {
  m_message = &text;
  m_read = 0;
  m_escaped = m_escapedEnd = nullptr;
  m_reply.clear();
  m_head.clear();
  m_headPending = false;
  std::string().swap(m_params);
  if (text.size() <= static_cast<size_t>(kPartLength)) return;
  // The params' text is decoded a part at a time straight from the
  // envelope, which is read only to find it.
  if (FindJsonTextMember(text, "params", &m_escaped, &m_escapedEnd, m_head)) {
    m_headPending = true;
    m_message = nullptr;
    return;
  }
  // Escapes the quick reading leaves to the JSON library: read whole. An
  // envelope whose params are no text goes whole.
  Json::Value envelope = ParseJson(text);
  Json::Value params;
  if (!envelope.isObject() || !envelope.isMember("params") || !envelope["params"].isString()) return;
  envelope.removeMember("params", &params);
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!params.getString(&begin, &end)) return;
  m_params.assign(begin, end);
  m_head = WriteJson(envelope);
  m_headPending = true;
  m_message = &m_params;
}

QString PageMessage::takePart() {
  if (m_headPending) {
    m_headPending = false;
    return QString::fromUtf8(m_head.data(), static_cast<int>(m_head.size()));
  }
  if (m_escaped) {
    JsonQuickReader::ReadTextPart(m_escaped, m_escapedEnd, m_part, static_cast<size_t>(kPartLength));
    if (m_part.empty()) m_escaped = m_escapedEnd = nullptr;
    return DecodePart(m_part.data(), static_cast<int>(m_part.size()));
  }
  if (!m_message || m_read >= m_message->size()) {
    m_message = nullptr;
    return QString();
  }
  const std::string& text = *m_message;
  size_t end = std::min(text.size(), m_read + static_cast<size_t>(kPartLength));
  // A part never ends empty, nor inside a character.
  if (end < text.size())
    end = static_cast<size_t>(utf8cut::CharacterCut(text.data() + m_read + 1, text.data() + end) - text.data());
  const QString part = DecodePart(text.data() + m_read, static_cast<int>(end - m_read));
  m_read = end;
  return part;
}

void PageMessage::addReplyPart(const QString& part, int replyLength) {
  // Room for the whole reply at once: grown by doubling, the text of a
  // large project would outgrow what the C library keeps for reuse.
  if (m_reply.empty() && replyLength > 0) m_reply.reserve(static_cast<size_t>(replyLength) * 9 / 8);
  const QByteArray utf8 = part.toUtf8();
  m_reply.append(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string PageMessage::takeReply(const QVariant& value) {
  m_message = nullptr;
  m_escaped = m_escapedEnd = nullptr;
  m_headPending = false;
  std::string().swap(m_params);
  std::string reply;
  reply.swap(m_reply);
  switch (value.type()) {
    case QVariant::String:
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double: {
      const QByteArray utf8 = value.toString().toUtf8();
      reply.append(utf8.constData(), static_cast<size_t>(utf8.size()));
      return reply;
    }
    default:
      // No value, or a script object or array.
      return std::string();
  }
}
