#pragma once

#include <QList>
#include <QStringView>
#include <optional>

// Enumerations stored as raw text specialise these next to their own rawValue(x):
// fromRaw<T>(text) is the case whose raw value is exactly the text (case-sensitive), or
// nothing; allCases<T>() lists the cases in declaration order.
template <typename T> std::optional<T> fromRaw(QStringView text);

template <typename T> const QList<T> &allCases();
