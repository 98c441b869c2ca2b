#pragma once
// A row-major matrix in one contiguous array: row r of a C-column matrix is
// data[r × C ... r × C + C − 1]. Rows may have zero columns.

#include <cstddef>
#include <span>
#include <vector>

namespace ombrisonic {

template <typename T>
struct FlatMatrix {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<T> data;

    FlatMatrix() = default;
    FlatMatrix(std::size_t rowCount, std::size_t columnCount, T fill = T{})
        : rows(rowCount), columns(columnCount), data(rowCount * columnCount, fill) {}

    T& at(std::size_t row, std::size_t column) { return data[row * columns + column]; }
    const T& at(std::size_t row, std::size_t column) const { return data[row * columns + column]; }
    std::span<T> row(std::size_t index) { return {data.data() + index * columns, columns}; }
    std::span<const T> row(std::size_t index) const { return {data.data() + index * columns, columns}; }
    bool operator==(const FlatMatrix&) const = default;
};

}  // namespace ombrisonic
