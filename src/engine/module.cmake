# The engine: the plain glob, on top of the SQL front end (parse trees, type
# rules, the keyed tree) and the layers below it.
cv_module(cv_engine src/engine)
target_link_libraries(cv_engine PUBLIC cv_sql cv_dal)
