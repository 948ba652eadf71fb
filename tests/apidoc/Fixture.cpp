// The generator's fixture (tests/apidoc/dump.json registers these names; not compiled).
/*# QZ.Test.Thing
    A thing for the generator's test.
    QZ.Test.Thing.Count(n) -> number
    Counts to n.
    QZ.Test.Thing.size (read only) -> number */
