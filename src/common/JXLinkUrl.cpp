/*
 * Looks web links up in the settings' "Link" dictionary, reading the settings anew on each call.
 */
#include "JXLinkUrl.h"

#include "SettingsPlist.h"

QString JXLinkUrl::GetUrl(const QString& key) {
  const QVariant link = SettingsPlist::value(QStringLiteral("Link"));
  if (link.typeId() != QMetaType::QVariantMap) return {};
  const QVariant v = link.toMap().value(key);
  if (v.typeId() != QMetaType::QString) return {};
  return v.toString();
}

QString JXLinkUrl::GuidePage(const QString& page) {
  const QString guide = GetUrl(QStringLiteral("UserGuide"));
  if (guide.isEmpty()) return GetUrl(QStringLiteral("SupportTeam"));
  // ".../guide/index.html" with "a.html" gives ".../guide/a.html"; a guide address without any '/'
  // gives just the page.
  return guide.left(guide.lastIndexOf(QLatin1Char('/')) + 1) + page;
}
