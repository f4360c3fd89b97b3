// The page's own policy, in every engine and from every source: a
// securitypolicyviolation the page hears, or a report of one that the
// server gets (served with the headers of the page's _headers, each policy with a
// report-uri of the server's), fails the check it happens in. Every check
// of a run calls these, so the policy is held wherever the page goes.

// The policy violations the page heard since the last look.
export async function violationFailures(driver) {
  const seen = await driver.violations();
  if (seen === null) {
    return ['no listener for policy violations in the page'];
  }
  return seen.map((violation) => `policy violation: ${violation}`);
}

// The reports the server has had since the last look.
export function reportedFailures(served) {
  return served.violations.splice(0).map((violation) => `policy violation reported: ${violation}`);
}
