#pragma once

#include <QString>

// Values put into XML by the export writers. The documents are Windows-1252
// bytes declared as ISO-8859-1, so every character is one byte; what XML 1.0
// forbids (control characters other than tab, CR and LF) is dropped.

/** Text for element content or an attribute: & < > " ' escaped. */
QString XmlEscape(const QString& text);
/** Text for a CDATA section: "]]>" split so the section cannot end early. */
QString CDataSafe(const QString& text);
/** Drops the characters XML 1.0 does not allow. */
QString XmlAllowed(const QString& text);

/**
 * A template holding one "%s" with the value put in safely: escaped when the
 * placeholder stands in element content or an attribute, made CDATA-safe when
 * it stands inside a CDATA section. A template without "%s" is returned as it is.
 */
QString FormatXmlTemplate(const QString& templ, const QString& value);
