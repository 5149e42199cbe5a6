// Texts shortened to fit: in the middle, by whole characters, and "&" doubled
// only after the shortening.
#include "ShownText.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <gtest/gtest.h>

namespace {

// True when text holds no half of a surrogate pair and no accent that has
// lost its letter next to the ellipsis.
bool WholeCharacters(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())) return false;
    if (c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return false;
    if (c.category() == QChar::Mark_NonSpacing && (i == 0 || text.at(i - 1) == QChar(0x2026))) return false;
  }
  return true;
}

TEST(ShownTextTest, ShortenedToFitCutsWholeCharactersFromTheMiddle) {
  const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");  // two UTF-16 units
  const QString accented = QString::fromUtf8("e\xcc\x81");       // a letter and its accent
  const QString path = QStringLiteral("/home/user/projects/a-very-long-folder-name/site.wvxp");
  const QString sentence = QStringLiteral("The file \"") + path + QStringLiteral("\" could not be read.");
  struct Case {
    const char* what;
    QString text;
    int units;  // what fits: at most this many UTF-16 units
    int from, to;
    QString expected;
  } cases[] = {
      {"fits as it is", QStringLiteral("abcdef"), 6, 0, -1, QStringLiteral("abcdef")},
      {"letters", QStringLiteral("abcdefghij"), 5, 0, -1, QStringLiteral("ab\u2026ij")},
      {"odd room keeps one more at the start", QStringLiteral("abcdefghij"), 6, 0, -1, QStringLiteral("abc\u2026ij")},
      {"pairs stay whole", smile.repeated(6), 7, 0, -1, smile + smile + QChar(0x2026) + smile},
      {"accents stay with their letters", accented.repeated(6), 7, 0, -1,
       accented + accented + QChar(0x2026) + accented},
      {"only the part is cut", sentence, sentence.size() - path.size() + 11, 10, 10 + path.size(),
       QStringLiteral("The file \"/home\u2026.wvxp\" could not be read.")},
      {"nothing fits: the part is an ellipsis", QStringLiteral("abcdef"), 0, 0, -1, QStringLiteral("\u2026")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int units = c.units;
    const QString out = shown::ShortenedToFit(
        c.text, [units](const QString& t) { return t.size() <= units; }, c.from, c.to);
    EXPECT_EQ(out.toStdString(), c.expected.toStdString());
    EXPECT_TRUE(WholeCharacters(out));
  }
}

// The menu's own eliding cut a name in the middle of a doubled "&", which
// then showed as an accelerator: the program shortens first and doubles
// after.
TEST(ShownTextTest, AMenuTextIsShortenedBeforeItsAmpersandsAreDoubled) {
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
  for (const QString& name : {QStringLiteral("&").repeated(200), QStringLiteral("a&&b & c").repeated(30),
                              QStringLiteral("Kontakt & Co && it's.wvxp")}) {
    SCOPED_TRACE(name.toStdString());
    const int width = metrics.horizontalAdvance(QStringLiteral("Kontakt & Co"));
    const QString text = shown::MenuText(name, metrics, width);
    EXPECT_FALSE(QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&'))) << text.toStdString();
    const QString shownText = QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_LE(metrics.horizontalAdvance(shownText), width);
    const int cut = shownText.indexOf(QChar(0x2026));
    ASSERT_GE(cut, 0);
    EXPECT_TRUE(name.startsWith(shownText.left(cut)));
    EXPECT_TRUE(name.endsWith(shownText.mid(cut + 1)));
  }
  EXPECT_EQ(shown::MenuText(QStringLiteral("A & B"), metrics, 1000).toStdString(), "A && B");
}

}  // namespace
