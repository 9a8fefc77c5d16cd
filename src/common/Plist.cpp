/*
 * Converts property lists between libplist node trees and Qt variants. parse picks the binary or
 * XML reader from the magic bytes, converts the tree with fromNode and frees it. toXml builds a
 * tree with toNode and serialises it. Both conversions recurse through arrays and dictionaries;
 * integers pass through their 64-bit two's complement, and dates through seconds since 2001.
 */
#include "Plist.h"

#include <QDateTime>
#include <QFile>
#include <plist/plist.h>

#include <memory>

namespace {

struct PlistFree {
  // Frees the whole tree from its root, so only a root may be held.
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01.
constexpr qint64 kAppleEpoch = 978307200;

QVariant fromNode(plist_t node, int depth) {
  // A null node, or one deeper than 64 levels, yields an invalid variant, which bounds recursion
  // on nested input.
  if (!node || depth > 64) return {};
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return bool(b);
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      // libplist keeps negative integers as their two's complement.
      return qint64(v);
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return d;
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      QString out = QString::fromUtf8(s ? s : "");
      free(s);
      return out;
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      QByteArray out(d, qsizetype(len));
      free(d);
      return out;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Example: sec 0 and usec 0 give 978307200000 ms since 1970, which is 2001-01-01 00:00 UTC;
      // parts below a millisecond are dropped.
      return QDateTime::fromMSecsSinceEpoch((kAppleEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
      QVariantList list;
      const uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) list.append(fromNode(plist_array_get_item(node, i), depth + 1));
      return list;
    }
    case PLIST_DICT: {
      QVariantMap map;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        // A null value marks the end of the dictionary; each key is freed because the caller owns
        // it.
        plist_dict_next_item(node, it, &key, &val);
        if (!val) {
          free(key);
          break;
        }
        map.insert(QString::fromUtf8(key ? key : ""), fromNode(val, depth + 1));
        free(key);
      }
      free(it);
      return map;
    }
    default:
      return {};
  }
}

plist_t toNode(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
      return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      // Signed values go in as their two's complement: -1 becomes 0xFFFFFFFFFFFFFFFF, and fromNode
      // reads it back as -1.
      return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
      return plist_new_uint(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
      const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kAppleEpoch * 1000;
      // Before 2001, ms is negative and both parts come out negative: -1500 ms gives -1 s and
      // -500000 µs.
      return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      plist_t arr = plist_new_array();
      for (const QVariant& item : v.toList()) plist_array_append_item(arr, toNode(item));
      return arr;
    }
    case QMetaType::QVariantMap: {
      plist_t dict = plist_new_dict();
      const QVariantMap m = v.toMap();
      for (auto it = m.cbegin(); it != m.cend(); ++it)
        plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
      return dict;
    }
    default:
      // Strings and every type not listed go through toString; one with no text form becomes an
      // empty string.
      return plist_new_string(v.toString().toUtf8().constData());
  }
}

}  // namespace

namespace Plist {

std::optional<QVariant> parse(const QByteArray& bytes) {
  // libplist takes a 32-bit length, so larger inputs are refused before the cast.
  if (bytes.isEmpty() || bytes.size() > 0x7fffffff) return std::nullopt;
  plist_t root = nullptr;
  // Binary lists start with the "bplist00" magic; anything else is tried as XML.
  if (bytes.startsWith("bplist00"))
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
  else
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
  if (!root) return std::nullopt;
  PlistPtr guard(root);
  return fromNode(root, 0);
}

QByteArray toXml(const QVariant& value) {
  PlistPtr root(toNode(value));
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(root.get(), &xml, &len);
  QByteArray out(xml, qsizetype(len));
  plist_to_xml_free(xml);
  return out;
}

std::optional<QVariant> readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return parse(f.readAll());
}

}  // namespace Plist
