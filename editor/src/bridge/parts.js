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
 * A text reply longer than partLength UTF-16 units goes back through
 * nativeApp.takeReplyPart_(part, whole length), never cut inside a surrogate
 * pair; its last part is the value of the call, as a short reply is. */
/* global nativeApp, messageReceiver */
(function (partLength, apart) {
  function joined() {
    var parts = [], part;
    while ((part = nativeApp.takePageMessage_())) { parts.push(part); }
    return parts.join('');
  }
  var reply = apart ? messageReceiver(nativeApp.takePageMessage_(), joined()) : messageReceiver(joined());
  if (typeof reply !== 'string') { return reply; }
  var at = 0;
  while (reply.length - at > partLength) {
    var end = at + partLength;
    var last = reply.charCodeAt(end - 1);
    if (last >= 0xd800 && last <= 0xdbff) { end -= 1; }
    nativeApp.takeReplyPart_(reply.substring(at, end), reply.length);
    at = end;
  }
  return at ? reply.substring(at) : reply;
})
