// Aggregate functions: the running state of COUNT, COUNT(*), MAX, MIN, SUM,
// AVG, FIRST and LAST in their SetValue records.
//
// While the context's update_set_values() is true an aggregate node feeds
// the current row's argument into its running value; otherwise it reads the
// result. NULL arguments are ignored; a DISTINCT aggregate ignores a value
// whose key is already in its tree. SUM keeps the argument's kind: exact
// numerics stay exact (numeric_operation), big integers and integers are
// summed as 64-bit integers with overflow detection, intervals with
// interval_operation, doubles as doubles. AVG sums the same way (integers
// as 64-bit integers, other numbers as doubles) and divides once at the
// end; its result is a DOUBLE (an interval for intervals).
#include <climits>
#include <new>
#include <string>

#include "engine/eval_internal.h"
#include "support/datetime.h"
#include "support/numeric.h"

namespace {

// Value type of the running value of a SUM over values of value type t.
int sum_type(int t) {
    switch (t) {
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_DOUBLE:
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            return t;
        default:
            return VALUE_TYPE_INTEGER;
    }
}

// Value type of the running sum of an AVG over values of value type t:
// exact numbers are summed exactly (integers as 64-bit integers) and divided
// once at the end.
int avg_type(int t) {
    switch (t) {
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_INTERVAL_YEAR:
        case VALUE_TYPE_INTERVAL_DAY:
            return t;
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_BIT:
            return VALUE_TYPE_BIGINT;
        default:
            return VALUE_TYPE_DOUBLE;
    }
}

// The running value's type from the argument's SQL type; 0 when unknown
// (then the first value decides).
int running_type(const SetFunction& f) {
    int arg = f.concise_type ? sql_to_value_type(f.concise_type) : 0;
    switch (f.function) {
        case SQL_SET_FUNC_COUNT:
        case SQL_SET_COUNT_ASTER:
            return VALUE_TYPE_INTEGER;
        case SQL_SET_FUNC_SUM:
            return arg ? sum_type(arg) : 0;
        case SQL_SET_FUNC_AVG:
            // The aggregate's own type (DOUBLE) says nothing of the
            // argument's: the first value decides, intervals excepted.
            return (arg == VALUE_TYPE_INTERVAL_YEAR || arg == VALUE_TYPE_INTERVAL_DAY) ? arg : 0;
        default:
            return arg;
    }
}

}  // namespace

int init_set_value(SetValue& sv, MemHandle mh) {
    // What an earlier execution left here lived in its own pool, released
    // since: it is dropped, never freed again.
    sv.type = T_SetValue;
    sv.count = 0;
    sv.distinct_tree = nullptr;
    sv.value = NewValue(mh);
    if (!sv.value) return -1;
    const SetFunction* f = sv.function_node;
    if (!f) return 0;
    int t = running_type(*f);
    if (f->function == SQL_SET_FUNC_COUNT || f->function == SQL_SET_COUNT_ASTER)
        set_value_to_int(sv.value, 0);
    else if (t)
        sv.value->data_type = t;  // NULL until a value is fed in
    if (f->distinct && f->function != SQL_SET_COUNT_ASTER) {
        if (TREEnew(&sv.distinct_tree, 0, value_key_compare, cv_mem_alloc, nullptr, mh) !=
            TREE_OK) {
            clear_set_value(sv);
            return -1;
        }
    }
    return 0;
}

void clear_set_value(SetValue& sv) {
    if (sv.value) release_value(sv.value);
    sv.value = nullptr;
    if (sv.distinct_tree) TREEdelete(sv.distinct_tree);
    sv.distinct_tree = nullptr;
    sv.count = 0;
}

namespace cv_eval {

namespace {

[[noreturn]] void out_of_range() {
    Evaluator::raise("22003", "Numeric value out of range");
}

void store(Value& running, const Value& v) {
    if (copy_value(&running, &v) != 0) throw std::bad_alloc();
}

}  // namespace

void Evaluator::accumulate(SetValue& sv, const SetFunction& f) {
    Value& running = *sv.value;
    const bool counting = !ctx_.dont_increment_counts();
    if (f.function == SQL_SET_COUNT_ASTER) {
        if (counting) {
            ++sv.count;
            set_value_to_int(&running, sv.count);
        }
        return;
    }
    ValuePtr arg =
        eval(f.expr ? static_cast<const void*>(f.expr) : static_cast<const void*>(f.column_name));
    if (arg->isnull) return;
    if (sv.distinct_tree) {
        std::string key = value_key(*arg, false);
        int rc = TREElookup(sv.distinct_tree, key.data(), static_cast<int>(key.size()), nullptr);
        if (rc == TREE_OK) return;
        if (rc != TREE_NOT_FOUND) raise("HY000", "Unexpected error in TREElookup");
        if (TREEinsert(sv.distinct_tree, key.data(), static_cast<int>(key.size()), nullptr) !=
            TREE_OK)
            raise("HY000", "Unexpected error in TREEinsert");
    }
    const int t = arg->data_type;
    switch (f.function) {
        case SQL_SET_FUNC_COUNT:
            if (counting) set_value_to_int(&running, (running.isnull ? 0 : running.x.ival) + 1);
            break;
        case SQL_SET_FUNC_MAX:
        case SQL_SET_FUNC_MIN: {
            if (sv.count == 0 || running.isnull) {
                store(running, *arg);
                break;
            }
            int c = compare_values(arg.get(), &running);
            if (f.function == SQL_SET_FUNC_MAX ? c > 0 : c < 0) store(running, *arg);
            break;
        }
        case SQL_SET_FUNC_SUM:
        case SQL_SET_FUNC_AVG: {
            int rt = running.data_type;
            if (rt == VALUE_TYPE_NULL || rt == 0)
                rt = f.function == SQL_SET_FUNC_AVG ? avg_type(t) : sum_type(t);
            const bool first = sv.count == 0 || running.isnull;
            switch (rt) {
                case VALUE_TYPE_NUMERIC: {
                    SQL_NUMERIC_STRUCT a, b, r;
                    if (get_numeric_from_value(arg.get(), &b) < 0) out_of_range();
                    if (first) {
                        set_value_to_numeric(&running, &b);
                        break;
                    }
                    a = running.x.numeric;
                    int truth = 0;
                    if (numeric_operation(NUM_OP_PLUS, &a, &b, &r, &truth) < 0) out_of_range();
                    set_value_to_numeric(&running, &r);
                    break;
                }
                case VALUE_TYPE_BIGINT:
                case VALUE_TYPE_INTEGER: {
                    int64_t add = get_bigint_from_value(arg.get());
                    int64_t sum = first ? 0 : get_bigint_from_value(&running);
                    int64_t r = 0;
                    if (bigint_operation(NUM_OP_PLUS, sum, add, &r) != 0) out_of_range();
                    if (rt == VALUE_TYPE_INTEGER) {
                        if (r < INT_MIN || r > INT_MAX) out_of_range();
                        set_value_to_int(&running, static_cast<int>(r));
                    } else {
                        set_value_to_bigint(&running, r);
                    }
                    break;
                }
                case VALUE_TYPE_INTERVAL_YEAR:
                case VALUE_TYPE_INTERVAL_DAY: {
                    if (first) {
                        store(running, *arg);
                        break;
                    }
                    ValuePtr r = new_value();
                    int rc = interval_operation(NUM_OP_PLUS, &running, arg.get(), r.get());
                    if (rc == NUM_OVERFLOW) raise("22015", "Interval field overflow");
                    if (rc != 0) raise("HY000", "Unexpected type in eval expr");
                    store(running, *r);
                    break;
                }
                default:
                    set_value_to_double(&running, (first ? 0.0 : get_double_from_value(&running)) +
                                                      get_double_from_value(arg.get()));
                    break;
            }
            break;
        }
        case SQL_SET_FUNC_FIRST:
            if (sv.count == 0) store(running, *arg);
            break;
        case SQL_SET_FUNC_LAST:
            store(running, *arg);
            break;
        default:
            raise("HY000", "Unexpected type in eval expr");
    }
    ++sv.count;
}

ValuePtr Evaluator::read_aggregate(const SetValue& sv, const SetFunction& f) {
    const Value& running = *sv.value;
    switch (f.function) {
        case SQL_SET_FUNC_COUNT:
        case SQL_SET_COUNT_ASTER: {
            ValuePtr v = new_value();
            set_value_to_int(v.get(), running.isnull ? 0 : running.x.ival);
            return v;
        }
        case SQL_SET_FUNC_AVG: {
            ValuePtr v = new_value();
            if (sv.count == 0 || running.isnull) {
                v->data_type =
                    is_interval_type(running.data_type) ? running.data_type : VALUE_TYPE_DOUBLE;
                return v;
            }
            if (is_interval_type(running.data_type)) {
                v->interval_leading_precision = running.interval_leading_precision;
                v->interval_seconds_precision = running.interval_seconds_precision;
                if (set_value_to_interval(v.get(), running.x.interval.interval_type,
                                          get_base_value(&running) / sv.count) != 0)
                    raise("22015", "Interval field overflow");
                return v;
            }
            // The exact sum, divided once.
            set_value_to_double(v.get(), get_double_from_value(&running) / sv.count);
            return v;
        }
        default: {
            if (sv.count == 0) {
                ValuePtr v = new_value();
                if (running.data_type) v->data_type = running.data_type;
                return v;
            }
            return copy(running);
        }
    }
}

ValuePtr Evaluator::aggregate(const SetFunction& f) {
    auto* sv = static_cast<SetValue*>(f.set_value);
    if (!sv || !sv->value) raise("HY000", "Unexpected type in eval expr");
    if (ctx_.update_set_values()) accumulate(*sv, f);
    return read_aggregate(*sv, f);
}

}  // namespace cv_eval
