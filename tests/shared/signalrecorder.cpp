// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "signalrecorder.h"

#include <QtCore/qeventloop.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qtimer.h>

// Connects each signal of a target object to a made-up slot index and turns the resulting calls
// into a list of records. The constructor assigns the indexes, qt_metacall() maps an index back to
// its signal, and record() copies the arguments and wakes any waitFor() that is waiting for that
// name. One mutex guards the signal list, the records and the chain of waiters, since the target
// may emit on another thread. The formatting functions turn the stored arguments into text.
Q_LOGGING_CATEGORY(lcSignalRecorder, "vellix.tests.signalrecorder")

struct SignalRecorder::Waiter
{
    QByteArray name;
    QEventLoop *loop = nullptr;
    // Kept apart from the record list, so a clear() during the wait does not lose the hit. It also
    // limits each waiter to one queued quit.
    bool hit = false;
    Waiter *outer = nullptr; // a waitFor() further up the stack
};

SignalRecorder::SignalRecorder(QObject *target, QObject *parent)
    : SignalRecorder(target, AllSignals, parent)
{
}

SignalRecorder::SignalRecorder(QObject *target, SignalFilter filter, QObject *parent)
    : QObject(parent)
{
    if (!target) {
        qCWarning(lcSignalRecorder, "SignalRecorder: no target object");
        return;
    }

    // The target may already emit on another thread; it sees m_signals through the lock.
    QMutexLocker locker(&m_mutex);
    // Without Q_OBJECT our own meta-object is QObject's, so the dynamic slots start here.
    const int slotOffset = QObject::staticMetaObject.methodCount();
    const QMetaObject *mo = target->metaObject();
    // Method indexes of a class start after those of its base, so beginning at QObject's method
    // count leaves out QObject's own signals.
    const int first = filter == SkipQObjectSignals ? QObject::staticMetaObject.methodCount() : 0;
    for (int i = first; i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        // A signal with default arguments has clones that fire together with the original:
        // connecting them too would record each emission twice.
        if (method.attributes() & QMetaMethod::Cloned)
            continue;
        // The position in m_signals must equal the slot index minus slotOffset. A signal is
        // appended only once connected, so after a failed connect the next signal takes the same
        // index and no gap appears.
        const int slotIndex = slotOffset + int(m_signals.size());
        if (QMetaObject::connect(target, i, this, slotIndex, Qt::DirectConnection, nullptr))
            m_signals.append(method);
        else
            qCWarning(lcSignalRecorder, "SignalRecorder: cannot connect to %s", method.methodSignature().constData());
    }
}

SignalRecorder::~SignalRecorder()
{
    // Records made on another thread become this thread's to destroy only
    // through the lock.
    QMutexLocker locker(&m_mutex);
    m_records.clear();
}

// The base call subtracts QObject's method count from the id, so the third connected signal
// arrives here as 2 and matches m_signals[2]. A negative id means that the call has been handled.
int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **args)
{
    id = QObject::qt_metacall(call, id, args);
    if (id < 0)
        return id;
    if (call == QMetaObject::InvokeMetaMethod) {
        // The lock is released before record() runs, because record() takes the same non-recursive
        // mutex and would deadlock.
        const int signalCount = [this] {
            QMutexLocker locker(&m_mutex);
            return int(m_signals.size());
        }();
        if (id < signalCount)
            record(id, args);
        id -= signalCount;
    }
    return id;
}

// Runs in the emitting thread, while the arguments are still alive: copy them now.
void SignalRecorder::record(int index, void **args)
{
    const QMetaMethod method = [&] {
        QMutexLocker locker(&m_mutex);
        return m_signals.at(index);
    }();
    Record rec;
    rec.name = method.name();
    rec.args.reserve(method.parameterCount());
    for (int i = 0; i < method.parameterCount(); ++i) {
        QMetaType type = method.parameterMetaType(i);
        if (!type.isValid())
            type = QMetaType::fromName(method.parameterTypeName(i));
        // args[0] is reserved for the return value, so parameter i sits at i + 1. A type that
        // cannot be resolved yields an invalid QVariant, which keeps the later arguments in their
        // positions.
        rec.args.append(type.isValid() ? QVariant(type, args[i + 1]) : QVariant());
    }

    // Waking the waiters and appending the record happen under one lock, so a starting waitFor()
    // either finds the record or is already in the chain.
    QMutexLocker locker(&m_mutex);
    for (Waiter *w = m_waiter; w; w = w->outer) {
        if (!w->hit && w->name == rec.name) {
            w->hit = true;
            // Queued, so that this also works when the target emits from another thread.
            QMetaObject::invokeMethod(w->loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }
    m_records.append(std::move(rec));
}

QList<SignalRecorder::Record> SignalRecorder::records() const
{
    QMutexLocker locker(&m_mutex);
    return m_records;
}

QStringList SignalRecorder::names() const
{
    QMutexLocker locker(&m_mutex);
    QStringList result;
    result.reserve(m_records.size());
    for (const Record &rec : m_records)
        result.append(QString::fromLatin1(rec.name));
    return result;
}

QStringList SignalRecorder::formatted() const
{
    // Works on a copy, so the mutex is not held while the arguments are formatted.
    const QList<Record> recs = records();
    QStringList result;
    result.reserve(recs.size());
    for (const Record &rec : recs) {
        QStringList args;
        for (const QVariant &arg : rec.args)
            args.append(formatArgument(arg));
        result.append(QString::fromLatin1(rec.name) + u'(' + args.join(u',') + u')');
    }
    return result;
}

// Reads the value at its exact width and signedness: a byte of 200 in an unsigned enum would come
// out as -56 if read as signed. Other sizes give 0.
static qint64 enumValue(const QVariant &value)
{
    const QMetaType type = value.metaType();
    const void *data = value.constData();
    const bool isUnsigned = type.flags() & QMetaType::IsUnsignedEnumeration;
    switch (type.sizeOf()) {
    case 1: return isUnsigned ? qint64(*static_cast<const quint8 *>(data)) : *static_cast<const qint8 *>(data);
    case 2: return isUnsigned ? qint64(*static_cast<const quint16 *>(data)) : *static_cast<const qint16 *>(data);
    case 4: return isUnsigned ? qint64(*static_cast<const quint32 *>(data)) : *static_cast<const qint32 *>(data);
    case 8: return *static_cast<const qint64 *>(data);
    }
    return 0;
}

static QMetaEnum findEnum(QMetaType type)
{
    // "Outer::Status" or "QFlags<Outer::Option>"
    QByteArray name = type.name();
    bool isFlags = false;
    if (name.startsWith("QFlags<") && name.endsWith('>')) {
        // Strips the 7 characters in front and the closing bracket: "QFlags<Outer::Option>" has 21
        // characters, so 13 remain, "Outer::Option".
        name = name.mid(7, name.size() - 8);
        isFlags = true;
    }
    const QMetaObject *mo = type.metaObject();
    // The flags type may carry no meta-object of its own, so the one of the enum inside it is
    // tried.
    if (!mo && isFlags)
        mo = QMetaType::fromName(name).metaObject();
    if (!mo)
        return QMetaEnum();

    const qsizetype scope = name.lastIndexOf("::");
    const QByteArray shortName = scope >= 0 ? name.mid(scope + 2) : name;
    for (int i = 0; i < mo->enumeratorCount(); ++i) {
        // For a flags declaration name() gives the flags type and enumName() the enum itself, so
        // both are compared.
        const QMetaEnum e = mo->enumerator(i);
        if (shortName == e.name() || shortName == e.enumName())
            return e;
    }
    return QMetaEnum();
}

QString SignalRecorder::formatArgument(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::IsEnumeration) {
        const qint64 v = enumValue(value);
        const QMetaEnum e = findEnum(type);
        if (e.isValid()) {
            if (e.isFlag()) {
                const QByteArray keys = e.valueToKeys(int(v));
                // Flags without a matching key, such as 0 where no key has that value, give an
                // empty string and fall through to the number.
                if (!keys.isEmpty())
                    return QString::fromLatin1(keys);
            } else if (const char *key = e.valueToKey(int(v))) {
                return QString::fromLatin1(key);
            }
        }
        return QString::number(v);
    }
    return value.toString();
}

int SignalRecorder::count() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_records.size());
}

void SignalRecorder::clear()
{
    QMutexLocker locker(&m_mutex);
    m_records.clear();
}

// The caller must hold m_mutex.
bool SignalRecorder::containsLocked(const QByteArray &name) const
{
    for (const Record &rec : m_records) {
        if (rec.name == name)
            return true;
    }
    return false;
}

bool SignalRecorder::waitFor(const QByteArray &signalName, int timeoutMs)
{
    QEventLoop loop;
    Waiter waiter{signalName, &loop, false, nullptr};
    {
        QMutexLocker locker(&m_mutex);
        if (containsLocked(signalName))
            return true;
        // Waiters form a stack, so a waitFor() called from a handler while an outer one is
        // spinning leaves the outer one registered.
        waiter.outer = m_waiter;
        m_waiter = &waiter;
    }

    // The loop is the timer's context, so an early return from exec() also discards the pending
    // timeout.
    QTimer::singleShot(qMax(0, timeoutMs), &loop, &QEventLoop::quit);
    loop.exec();

    QMutexLocker locker(&m_mutex);
    // Unlinks under the lock before the loop and the waiter leave scope, so record() cannot reach
    // them afterwards.
    m_waiter = waiter.outer;
    return waiter.hit || containsLocked(signalName);
}
