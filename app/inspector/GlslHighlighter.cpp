/*
 * Colours a line in two passes, where the later one wins on overlap: first the pattern rules in
 * list order, then the block comments. The constructor prepares the rules once, and highlightBlock
 * applies them to one text block at a time. The block state is all that passes from a line to the
 * next; it tells whether a comment is still open.
 */
#include "app/inspector/GlslHighlighter.h"

namespace {

QTextCharFormat colourFormat(int r, int g, int b, int weight = QFont::Normal) {
    QTextCharFormat format;
    format.setForeground(QColor(r, g, b));
    format.setFontWeight(weight);
    return format;
}

// The word boundaries keep a word from matching inside a longer one: "int" is not coloured in
// "point". The words are joined unescaped, so they must not contain pattern characters.
QString wordsPattern(const QStringList& words) {
    return "\\b(" + words.join('|') + ")\\b";
}

// Block states: 0 ends outside a block comment, 1 inside one.
constexpr int kInsideComment = 1;

}  // namespace

GlslHighlighter::GlslHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    const QStringList keywords = {"if",        "else",  "for",     "while", "do",   "return", "break",  "continue",
                                  "discard",   "const", "uniform", "in",    "out",  "inout",  "struct", "layout",
                                  "precision", "highp", "mediump", "lowp",  "flat", "smooth"};
    const QStringList types = {"void",  "bool", "int",   "uint",  "float",     "double",        "vec2",
                               "vec3",  "vec4", "ivec2", "ivec3", "ivec4",     "bvec2",         "bvec3",
                               "bvec4", "mat2", "mat3",  "mat4",  "sampler2D", "sampler2DRect", "samplerCube"};
    const QStringList builtins = {
        "sin",     "cos",     "tan",        "asin",        "acos",         "atan",       "pow", "exp",   "log",
        "sqrt",    "abs",     "sign",       "floor",       "ceil",         "fract",      "mod", "min",   "max",
        "clamp",   "mix",     "step",       "smoothstep",  "length",       "distance",   "dot", "cross", "normalize",
        "reflect", "texture", "texelFetch", "textureSize", "gl_FragCoord", "gl_Position"};
    // Order matters, since setFormat replaces earlier formats: in "#if x // note" the keyword
    // colour of "if" gives way to the preprocessor colour, and "// note" ends up in the comment
    // colour.
    rules = {
        {QRegularExpression(wordsPattern(keywords)), colourFormat(198, 120, 221, QFont::DemiBold)},
        {QRegularExpression(wordsPattern(types)), colourFormat(97, 175, 239)},
        {QRegularExpression(wordsPattern(builtins)), colourFormat(86, 182, 194)},
        {QRegularExpression("\\b[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?f?\\b"), colourFormat(209, 154, 102)},
        {QRegularExpression("^\\s*#.*"), colourFormat(229, 192, 123)},
        {QRegularExpression("//.*"), colourFormat(127, 132, 142)},
    };
    commentFormat = colourFormat(127, 132, 142);
}

void GlslHighlighter::highlightBlock(const QString& text) {
    for (const HighlightRule& rule : rules) {
        for (auto matches = rule.pattern.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
    setCurrentBlockState(0);
    // A comment left open by the previous line has no opening mark here, so it starts at column 0
    // and its end is also searched from there.
    bool continued = previousBlockState() == kInsideComment;
    qsizetype start = continued ? 0 : text.indexOf("/*");
    while (start >= 0) {
        // The closing mark is looked for after the opening one, so "/*/" stays open.
        const qsizetype end = text.indexOf("*/", continued ? start : start + 2);
        continued = false;
        qsizetype length;
        if (end < 0) {
            setCurrentBlockState(kInsideComment);
            length = text.size() - start;
        } else {
            length = end + 2 - start;
        }
        setFormat(int(start), int(length), commentFormat);
        start = end < 0 ? -1 : text.indexOf("/*", start + length);
    }
}
