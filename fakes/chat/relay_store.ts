// The relay tabs as the program stores them ("relay.json" in its application data folder): the store
// plugin's file holding the persisted state's JSON text.
export const relayFile = (tabs: unknown[], lastSelectedTab?: string) => ({
  storage: JSON.stringify({ json: JSON.stringify({ state: { tabs, lastSelectedTab }, version: 0 }) }),
});
