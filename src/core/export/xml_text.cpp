/*
 * Prepares text for the XML of the export writers. XmlAllowed filters out the forbidden control
 * characters, and XmlEscape and CDataSafe build on it for element or attribute content and for
 * CDATA sections. FormatXmlTemplate picks between the two by where its placeholder sits.
 */
#include "export/xml_text.h"

QString XmlAllowed(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == '\t' || u == '\r' || u == '\n') {
            out += c;
        }
    }
    return out;
}

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : XmlAllowed(text)) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString CDataSafe(const QString& text)
{
    QString out = XmlAllowed(text);
    // "a]]>b" becomes "a]]]]><![CDATA[>b": the section ends after "]]" and a new one opens holding
    // ">".
    out.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return out;
}

QString FormatXmlTemplate(const QString& templ, const QString& value)
{
    const qsizetype at = templ.indexOf(QLatin1String("%s"));
    if (at < 0) {
        return templ;
    }
    const QString before = templ.left(at);
    const qsizetype open = before.lastIndexOf(QLatin1String("<![CDATA["));
    // The value counts as inside CDATA when the last opening before "%s" has no "]]>" after it; so
    // "<d><![CDATA[%s]]></d>" uses CDataSafe.
    const bool inCData = open >= 0 && before.indexOf(QLatin1String("]]>"), open) < 0;
    return before + (inCData ? CDataSafe(value) : XmlEscape(value)) + templ.mid(at + 2);
}
