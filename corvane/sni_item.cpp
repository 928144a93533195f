// SPDX-License-Identifier: Apache-2.0
#include "corvane/sni_item.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QList>

#include <unistd.h>

#include <utility>

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr int kCallTimeoutMs = 2000;
// The sizes a panel draws an item at; each is drawn anew, not scaled.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48};

}  // namespace

// One picture of an icon: ARGB32 pixels in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

// (icon name, pictures, title, text)
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString text;
};

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& p) {
  out.beginStructure();
  out << p.width << p.height << p.argb;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& p) {
  in.beginStructure();
  in >> p.width >> p.height >> p.argb;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& t) {
  out.beginStructure();
  out << t.iconName << t.pixmaps << t.title << t.text;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& t) {
  in.beginStructure();
  in >> t.iconName >> t.pixmaps >> t.title >> t.text;
  in.endStructure();
  return in;
}

namespace {

SniPixmaps PixmapsOf(const QIcon& icon) {
  SniPixmaps out;
  if (icon.isNull()) return out;
  for (int size : kPixmapSizes) {
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    SniPixmap p{image.width(), image.height(), {}};
    p.argb.reserve(image.width() * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = line[x];
        for (int b : {qAlpha(c), qRed(c), qGreen(c), qBlue(c)}) p.argb.append(static_cast<char>(b));
      }
    }
    out.append(p);
  }
  return out;
}

}  // namespace

// org.kde.StatusNotifierItem on the item's object.
class SniAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(QString IconThemePath READ IconName)
  Q_PROPERTY(SniPixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ IconName)
  Q_PROPERTY(SniPixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ IconName)
  Q_PROPERTY(SniPixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ IconName)
  Q_PROPERTY(SniToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)

 public:
  explicit SniAdaptor(SniItem* item) : QDBusAbstractAdaptor(item), item_(item) {}

  QString Category() const { return QStringLiteral("Hardware"); }
  QString Id() const { return QStringLiteral("corvane"); }
  QString Title() const { return QStringLiteral("Corvane"); }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  QString IconName() const { return {}; }
  SniPixmaps IconPixmap() const { return pixmaps_; }
  SniPixmaps NoPixmaps() const { return {}; }
  SniToolTip ToolTip() const { return {QString(), {}, Title(), item_->toolTip_}; }
  bool ItemIsMenu() const { return false; }

  void IconChanged() {
    pixmaps_ = PixmapsOf(item_->icon_);
    emit NewIcon();
  }

 public slots:
  void Activate(int x, int y) { item_->Activate(x, y); }
  void ContextMenu(int x, int y) { item_->ContextMenu(x, y); }
  void SecondaryActivate(int, int) {}
  void Scroll(int, const QString&) {}

 signals:
  void NewIcon();
  void NewToolTip();
  void NewTitle();
  void NewStatus(const QString& status);

 private:
  SniItem* item_;
  SniPixmaps pixmaps_;
};

SniItem::SniItem(QDBusConnection bus, bool offerItem, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), offerItem_(offerItem) {
  if (!bus_.isConnected()) return;
  if (offerItem_) {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    adaptor_ = new SniAdaptor(this);
    static int count = 0;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(getpid()).arg(++count);
    if (!bus_.registerService(service_) ||
        !bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors)) {
      return;
    }
  }
  watcher_ = new QDBusServiceWatcher(
      kWatcherService, bus_,
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { Register(); });
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { WatcherGone(); });
  // A watcher may come before its host: the icon is shown once a host is there.
  bus_.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
               this, SLOT(HostRegistered()));
  if (bus_.interface()->isServiceRegistered(kWatcherService)) Register();
}

SniItem::~SniItem() {
  if (!service_.isEmpty() && bus_.isConnected()) {
    bus_.unregisterObject(kItemPath);
    bus_.unregisterService(service_);
  }
}

bool SniItem::HostPresent(QDBusConnection bus) {
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(kWatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
}

void SniItem::Register() {
  if (!offerItem_) {
    SetState(true, HostPresent(bus_));
    return;
  }
  // Answered once the watcher knows the item; its host then reads the item.
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  call << service_;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const bool registered = !done->isError();
    SetState(registered, registered && HostPresent(bus_));
    done->deleteLater();
  });
}

void SniItem::WatcherGone() {
  SetState(false, false);
}

void SniItem::HostRegistered() {
  SetState(registered_, true);
}

void SniItem::SetState(bool registered, bool hostPresent) {
  const bool was = Shown();
  registered_ = registered;
  hostPresent_ = hostPresent;
  if (Shown() != was) emit shownChanged(Shown());
}

void SniItem::SetIcon(const QIcon& icon) {
  icon_ = icon;
  if (adaptor_ != nullptr) adaptor_->IconChanged();
}

void SniItem::SetToolTip(const QString& text) {
  if (toolTip_ == text) return;
  toolTip_ = text;
  if (adaptor_ != nullptr) emit adaptor_->NewToolTip();
}

void SniItem::Activate(int, int) {
  emit activated();
}

void SniItem::ContextMenu(int x, int y) {
  emit contextMenuRequested(QPoint(x, y));
}

#include "sni_item.moc"
