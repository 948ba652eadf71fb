// The generator's fixture: tests/apidoc/dump.json registers these names (dump-missing.json one
// more, without a block); expected.md is what qzapidoc makes of them. Not compiled.
/*# QZ.Test.Thing
    A thing for the generator's test.
    QZ.Test.Thing.Count(n) -> number
    Counts to n.
    QZ.Test.Thing.size (read only) -> number */
/*# Not exported: the fixture's engine has no lights. */
