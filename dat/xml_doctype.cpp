// The DOCTYPE: passed over whole, its internal subset item by item, so that
// quoted texts and comments may hold ">" and "]". Entity definitions are
// refused: no entity is ever defined.
#include <cstring>

#include "dat/xml_cursor.h"

namespace {

// An <!ELEMENT>, <!ATTLIST> or <!NOTATION> declaration; quoted defaults may
// hold ">".
bool skipDeclaration(XmlCursor& r) {
  std::size_t start = r.pos;
  r.pos += 2;
  while (r.pos < r.length) {
    unsigned char c = r.data[r.pos];
    if (c == '>') {
      ++r.pos;
      return true;
    }
    if (c == '"' || c == '\'') {
      if (!skipXmlQuoted(r, "unterminated declaration")) return false;
    } else {
      ++r.pos;
    }
  }
  return xmlFail(r, start, "unterminated declaration");
}

bool readSubsetItem(XmlCursor& r) {
  if (xmlStartsWith(r, "<!--")) return skipXmlPast(r, r.pos + 4, "-->", r.pos, "unterminated comment");
  if (xmlStartsWith(r, "<?")) {
    return skipXmlPast(r, r.pos + 2, "?>", r.pos, "unterminated processing instruction");
  }
  if (xmlStartsWith(r, "<!ENTITY")) return xmlFail(r, r.pos, "entity definitions are not supported");
  if (xmlStartsWith(r, "<!ELEMENT") || xmlStartsWith(r, "<!ATTLIST") || xmlStartsWith(r, "<!NOTATION")) {
    return skipDeclaration(r);
  }
  if (r.data[r.pos] == '%') return xmlFail(r, r.pos, "parameter entities are not supported");
  return xmlFail(r, r.pos, "unsupported declaration in DOCTYPE");
}

// The internal subset, with r.pos behind its "[".
bool readInternalSubset(XmlCursor& r, std::size_t doctype) {
  for (;;) {
    skipXmlBlanks(r);
    if (r.pos >= r.length) return xmlFail(r, doctype, "unterminated DOCTYPE");
    if (r.data[r.pos] == ']') {
      ++r.pos;
      return true;
    }
    if (!readSubsetItem(r)) return false;
  }
}

}  // namespace

bool skipXmlDoctype(XmlCursor& r) {
  std::size_t start = r.pos;
  r.pos += std::strlen("<!DOCTYPE");
  if (!skipXmlBlanks(r)) return xmlFail(r, start, "malformed DOCTYPE");
  while (r.pos < r.length) {
    unsigned char c = r.data[r.pos];
    bool ok = true;
    if (c == '>') {
      ++r.pos;
      return true;
    }
    if (c == '"' || c == '\'') {
      ok = skipXmlQuoted(r, "unterminated DOCTYPE");
    } else if (c == '[') {
      ++r.pos;
      ok = readInternalSubset(r, start);
    } else {
      ++r.pos;
    }
    if (!ok) return false;
  }
  return xmlFail(r, start, "unterminated DOCTYPE");
}
