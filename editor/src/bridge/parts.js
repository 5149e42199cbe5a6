/* The page's side of a message longer than one part. The program evaluates
 * this function itself as its call of messageReceiver (it is in no bundle),
 * called with the program's longest part and whether the message's params
 * come apart; a message of one part goes by the one-line call
 * "messageReceiver(nativeApp.takePageMessage_())" instead, which costs no
 * parse of this text.
 *
 * The message is read from nativeApp.takePageMessage_ a part at a time (the
 * program cuts it between two characters; an empty part ends it) and joined
 * once. With its params apart, the first part is the envelope without
 * "params" and the parts after it are the params text as it is, not escaped
 * inside the envelope: the receiver gets that text as its second argument.
 * The receiver may answer in pieces (an array of texts). A text reply longer
 * than partLength UTF-16 units goes back through
 * nativeApp.takeReplyPart_(part, whole length), never cut inside a surrogate
 * pair; its last part is the value of the call, as a short reply is. Pieces
 * go back joined in groups of at most a quarter of partLength (a piece
 * longer than partLength is cut): joined up to partLength, each group's
 * text took fresh memory, and its page faults, on most replies, where the
 * smaller groups reuse the same memory reply after reply. */
/* global nativeApp, messageReceiver */
(function (partLength, apart) {
  function joined() {
    var parts = [], part;
    while ((part = nativeApp.takePageMessage_())) { parts.push(part); }
    return parts.join('');
  }
  var reply = apart ? messageReceiver(nativeApp.takePageMessage_(), joined(), true)
    : messageReceiver(joined(), undefined, true);
  if (typeof reply === 'string') { reply = [reply]; }
  if (!Array.isArray(reply)) { return reply; }
  var total = 0, i;
  for (i = 0; i < reply.length; i++) { total += reply[i].length; }
  if (total <= partLength) { return reply.join(''); }
  var groupLength = partLength / 4, group = [], length = 0;
  function send() {
    if (length) { nativeApp.takeReplyPart_(group.join(''), total); }
    group = [];
    length = 0;
  }
  for (i = 0; i < reply.length; i++) {
    var piece = reply[i], at = 0;
    if (length + piece.length > groupLength) { send(); }
    while (piece.length - at > partLength) {
      var end = at + partLength;
      var last = piece.charCodeAt(end - 1);
      if (last >= 0xd800 && last <= 0xdbff) { end -= 1; }
      nativeApp.takeReplyPart_(piece.substring(at, end), total);
      at = end;
    }
    group.push(at ? piece.substring(at) : piece);
    length += piece.length - at;
  }
  return group.join('');
})
