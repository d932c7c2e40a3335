// Table scans over the data access layer's iterator operations.
#include "engine/table_cursor.h"

#include <cstring>
#include <string>

#include "dal/dal.h"
#include "engine/engine.h"
#include "support/longbuf.h"
#include "support/numeric.h"

namespace engine {
namespace {

class LayerCursor : public TableCursor {
public:
    explicit LayerCursor(DALITERATOR it) : it_(it) {}
    ~LayerCursor() override { (void)DALCloseIterator(it_); }

    int set_timeout(int seconds) override { return DALSetTimeout(it_, seconds); }
    bool can_or(DALTABLEINFO& dti) override {
        int answer = 0;
        return DALGetInfo(it_, &dti, DAL_INFO_CAN_OR, &answer) == DAL_SUCCESS && answer != 0;
    }
    int start(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk, int count,
              QueryQualifier** qualifiers) override {
        return DALStartQuery(it_, &dti, dci, const_cast<int*>(pk), count, qualifiers);
    }
    int fetch() override { return DALFetch(it_); }
    int reset() override { return DALResetIterator(it_); }

    int read(int col, const DALCOLUMNINFO& info, Value& v) override {
        const int sql_type = info.data_type_info.concise_type;
        SQLLEN len = 0;
        int rc = DAL_SUCCESS;
        switch (sql_type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT: {
            SQLINTEGER i = 0;
            rc = DALGetData(it_, col, SQL_C_LONG, &i, sizeof i, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) set_value_to_int(&v, i);
            break;
        }
        case SQL_BIGINT: {
            SQLBIGINT i = 0;
            rc = DALGetData(it_, col, SQL_C_SBIGINT, &i, sizeof i, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) set_value_to_bigint(&v, i);
            break;
        }
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE: {
            double d = 0;
            rc = DALGetData(it_, col, SQL_C_DOUBLE, &d, sizeof d, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) set_value_to_double(&v, d);
            break;
        }
        case SQL_TYPE_DATE:
        case SQL_DATE: {
            SQL_DATE_STRUCT d{};
            rc = DALGetData(it_, col, SQL_C_TYPE_DATE, &d, sizeof d, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) set_value_to_date(&v, &d);
            break;
        }
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts{};
            rc = DALGetData(it_, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) set_value_to_timestamp(&v, &ts);
            break;
        }
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            std::string text;
            rc = read_text(col, text, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) {
                SQL_NUMERIC_STRUCT n{};
                const int precision = info.data_type_info.precision ? info.data_type_info.precision : 38;
                if (string_to_numeric(text.c_str(), &n, precision, info.data_type_info.scale) != 0) {
                    rc = DAL_ERROR;
                    break;
                }
                set_value_to_numeric(&v, &n);
                v.precision = precision;
                v.scale = info.data_type_info.scale;
            }
            break;
        }
        default: {
            std::string text;
            rc = read_text(col, text, &len);
            if (rc <= DAL_SUCCESS_WITH_INFO && len != SQL_NULL_DATA) {
                if (set_value_to_string(&v, text.data(), static_cast<int>(text.size())) != 0) rc = DAL_ERROR;
            }
            break;
        }
        }
        if (rc > DAL_SUCCESS_WITH_INFO) return rc == DAL_NO_DATA ? DAL_SUCCESS : DAL_ERROR;
        if (len == SQL_NULL_DATA) set_value_to_null(&v);
        return rc;
    }

private:
    // The whole text of a column, read in pieces.
    int read_text(int col, std::string& out, SQLLEN* len) {
        char buf[4096];
        int rc = DALGetData(it_, col, SQL_C_CHAR, buf, sizeof buf, len);
        if (rc > DAL_SUCCESS_WITH_INFO || *len == SQL_NULL_DATA) return rc;
        if (*len >= 0 && *len < static_cast<SQLLEN>(sizeof buf)) {
            out.assign(buf, static_cast<size_t>(*len));
            return rc;
        }
        // Too long for one piece: the source hands the whole length, so read
        // it again into a buffer of that size.
        std::string big(static_cast<size_t>(*len) + 1, '\0');
        rc = DALGetData(it_, col, SQL_C_CHAR, big.data(), static_cast<SQLLEN>(big.size()), len);
        if (rc > DAL_SUCCESS_WITH_INFO || *len == SQL_NULL_DATA) return rc;
        out.assign(big.c_str());
        return rc;
    }

    DALITERATOR it_;
};

}  // namespace

std::unique_ptr<TableCursor> TableCursor::open(StatementHost& host) {
    DALITERATOR it = DALOpenIterator(host.legacy_stmt(), static_cast<DALHANDLE>(host.legacy_dal()));
    if (!it) return nullptr;
    return std::make_unique<LayerCursor>(it);
}

}  // namespace engine
